// The show as a client of a real Wayland compositor (sway, headless): what covers the
// outputs and what ends it.
#include "support/SwaySupport.h"

#include "platform/ui/wayland/WaylandDisplay.h"
#include "support/TestPictures.h"

using namespace xtest;
using namespace waylandtest;

namespace {

using platform::ui::wayland::ChooseBackend;
using platform::ui::wayland::TBackend;

TEST(WaylandBackend, ChosenFromTheEnvironment) {
    struct TRow {
        const char *Wayland, *Display, *Asked;
        TBackend Expected;
    };
    for (const TRow& r : std::initializer_list<TRow>{
             {"wayland-0", nullptr, nullptr, TBackend::Wayland},
             {"wayland-0", "", nullptr, TBackend::Wayland},
             // XWayland beside the compositor: X11 unless asked.
             {"wayland-0", ":0", nullptr, TBackend::X11},
             {"wayland-0", ":0", "wayland", TBackend::Wayland},
             {"wayland-0", nullptr, "x11", TBackend::X11},
             // Asked for, but no compositor named.
             {nullptr, ":0", "wayland", TBackend::X11},
             {"", nullptr, "wayland", TBackend::X11},
             {nullptr, nullptr, nullptr, TBackend::X11},
         })
        EXPECT_EQ(ChooseBackend(r.Wayland, r.Display, r.Asked), r.Expected)
            << (r.Wayland ? r.Wayland : "-") << " " << (r.Display ? r.Display : "-") << " "
            << (r.Asked ? r.Asked : "-");
}

class WaylandShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Sway.Problem().empty())
            GTEST_SKIP() << Sway.Problem();
        Picture = testpics::Pattern(200, 150, 7);
        gfx::SaveBmp(Picture, Saver.Path("first.bmp"));
    }

    void WriteSettings(const std::string& set) {
        Saver.WriteSettings("[Set]\n" + set + "\nImageInterval=60\nEffectSpeed=1\nPlayMusic=0\n" +
                            "[Caption]\nPosition=0\n" + OnlyEffects({}) + "[Pictures]\n" +
                            Saver.Path("first.bmp") + "=1\n");
    }

    bool PictureCentred() const {
        return Shows(Sway.Grab(), Picture, (OutputW - Picture.Width()) / 2,
                     (OutputH - Picture.Height()) / 2);
    }

    std::unique_ptr<TProcess> StartShow() {
        auto show = std::make_unique<TProcess>(std::vector<std::string>{Saver.Program(), "/s"},
                                               Sway.Env(Saver));
        EXPECT_TRUE(WaitFor([&] { return PictureCentred(); })) << "the picture never showed";
        return show;
    }

    TSway Sway;
    TSaverFolder Saver;
    gfx::Bitmap Picture;
};

TEST_F(WaylandShowTest, FirstPictureCoversTheOutputAndAKeyEndsTheShow) {
    WriteSettings("");
    auto show = StartShow();
    gfx::Bitmap screen = Sway.Grab();
    for (auto [x, y] : {std::pair{0, 0}, {OutputW - 1, OutputH - 1}, {OutputW / 2, 5}})
        EXPECT_EQ(screen.Pixel(x, y), 0u) << x << "," << y;
    ASSERT_TRUE(Sway.Key("a"));
    EXPECT_EQ(show->WaitExit(), 0);
}

TEST_F(WaylandShowTest, EscapeOnlyShowIgnoresOtherKeys) {
    WriteSettings("OnlyEscKeyExit=1");
    auto show = StartShow();
    for (const char* keys : {"a", "-k Return", "-M alt a -m alt"}) {
        ASSERT_TRUE(Sway.Key(keys));
        Settle();
        ASSERT_TRUE(show->Running()) << "ended on: " << keys;
    }
    ASSERT_TRUE(Sway.Key("-k Escape"));
    EXPECT_EQ(show->WaitExit(), 0);
}

TEST_F(WaylandShowTest, TerminationSignalEndsTheShowWithZero) {
    WriteSettings("");
    auto show = StartShow();
    show->Signal(SIGTERM);
    EXPECT_EQ(show->WaitExit(), 0);
}

// Two outputs side by side, each 1280 x 720; pictures twice as wide as high, so a picture
// fitted to one output leaves bars above and below, and one fitted to both leaves bars left
// and right.
class WaylandOutputsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Sway.Problem().empty())
            GTEST_SKIP() << Sway.Problem();
        gfx::SaveBmp(gfx::Bitmap(2000, 1000, Red), Saver.Path("red.bmp"));
        gfx::SaveBmp(gfx::Bitmap(2000, 1000, Green), Saver.Path("green.bmp"));
    }

    std::unique_ptr<TProcess> StartShow(const std::string& extra) {
        Saver.WriteSettings("[Set]\nImageInterval=60\nEffectSpeed=1\nRandomImage=0\nPlayMusic=0\n"
                            "[Caption]\nPosition=0\n" +
                            OnlyEffects({}) + "[Pictures]\n" + Saver.Path("red.bmp") + "=1\n" +
                            Saver.Path("green.bmp") + "=1\n" + extra);
        return std::make_unique<TProcess>(std::vector<std::string>{Saver.Program(), "/s"},
                                          Sway.Env(Saver));
    }

    static constexpr gfx::TColor Red = gfx::RGB(200, 0, 0), Green = gfx::RGB(0, 200, 0);
    TSway Sway{2};
    TSaverFolder Saver;
};

TEST_F(WaylandOutputsTest, EachOutputShowsAPictureOfItsOwn) {
    auto show = StartShow("");
    gfx::Bitmap screen;
    ASSERT_TRUE(WaitFor([&] {
        screen = Sway.Grab();
        auto picture = [&](int x) {
            gfx::TColor c = screen.Pixel(x, OutputH / 2);
            return c == Red || c == Green;
        };
        return screen.Width() == 2 * OutputW && picture(OutputW / 2) &&
               picture(OutputW + OutputW / 2);
    })) << "the pictures never showed on both outputs";
    EXPECT_NE(screen.Pixel(OutputW / 2, OutputH / 2),
              screen.Pixel(OutputW + OutputW / 2, OutputH / 2))
        << "one picture on both outputs";
    // Fitted to its own output: 1280 x 640, with bars above and below on each.
    for (int left : {0, OutputW}) {
        EXPECT_EQ(screen.Pixel(left + OutputW / 2, 10), 0u) << left;
        EXPECT_NE(screen.Pixel(left + OutputW / 2, 50), 0u) << left;
        EXPECT_NE(screen.Pixel(left, OutputH / 2), 0u) << left;
        EXPECT_NE(screen.Pixel(left + OutputW - 1, OutputH / 2), 0u) << left;
    }
    ASSERT_TRUE(Sway.Key("a"));
    EXPECT_EQ(show->WaitExit(), 0);
}

TEST_F(WaylandOutputsTest, SpanningSettingShowsOnePictureAcrossBoth) {
    auto show = StartShow("[Extra]\nSpanMonitors=1\n");
    gfx::Bitmap screen;
    ASSERT_TRUE(WaitFor([&] {
        screen = Sway.Grab();
        return screen.Width() == 2 * OutputW && screen.Pixel(OutputW, OutputH / 2) == Red;
    })) << "the picture never showed";
    // 2000 x 1000 fitted to 2560 x 720: 1440 x 720 across the seam, from 560 to 2000.
    for (auto [x, y] : {std::pair{560, 0}, {1999, OutputH - 1}, {OutputW - 1, OutputH / 2}})
        EXPECT_EQ(screen.Pixel(x, y), Red) << x << "," << y;
    for (auto [x, y] : {std::pair{559, OutputH / 2}, {2000, OutputH / 2}, {0, 0}})
        EXPECT_EQ(screen.Pixel(x, y), 0u) << x << "," << y;
    ASSERT_TRUE(Sway.Key("a"));
    EXPECT_EQ(show->WaitExit(), 0);
}

// Where the compositor has no layer shell the show is a full-screen toplevel: it asks for full
// screen, draws once it is sized, and ends with 0 when the compositor goes away.
TEST(WaylandToplevelTest, FullScreenToplevelDrawsAndEndsWithTheCompositor) {
    TWeston weston;
    if (!weston.Problem().empty())
        GTEST_SKIP() << weston.Problem();
    TSaverFolder saver;
    gfx::SaveBmp(testpics::Pattern(200, 150, 7), saver.Path("first.bmp"));
    saver.WriteSettings("[Set]\nImageInterval=60\nEffectSpeed=1\nPlayMusic=0\n[Pictures]\n" +
                        saver.Path("first.bmp") + "=1\n");
    TProcess show({saver.Program(), "/s"},
                  {{"WAYLAND_DISPLAY", weston.Socket()},
                   {"IMAGESAVER_BACKEND", "wayland"},
                   {"XDG_RUNTIME_DIR", (saver.Dir() / "run").string()},
                   {"XDG_CONFIG_HOME", (saver.Dir() / "config").string()}});
    // Full screen asked for, the compositor's size taken, then frames of that size: the first
    // of the whole output, the next only of the picture's area (1024 x 768, the picture in the
    // middle).
    auto drew = [&] {
        std::string log = weston.ProtocolLog();
        size_t fullscreen = log.find("set_fullscreen(");
        size_t acked = log.find("ack_configure(", fullscreen == std::string::npos ? 0 : fullscreen);
        size_t whole =
            log.find("damage_buffer(0, 0, 1024, 768)", acked == std::string::npos ? 0 : acked);
        return fullscreen != std::string::npos && acked != std::string::npos &&
               whole != std::string::npos &&
               log.find("damage_buffer(412, 309, 200, 150)", whole) != std::string::npos;
    };
    ASSERT_TRUE(WaitFor(drew)) << weston.ProtocolLog();
    EXPECT_EQ(weston.ProtocolLog().find("zwlr_layer"), std::string::npos);
    weston.Kill();
    EXPECT_EQ(show.WaitExit(), 0);
}

} // namespace
