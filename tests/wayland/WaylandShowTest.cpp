// The show as a client of a real Wayland compositor (sway, headless): what covers the
// outputs and what ends it.
#include "SwaySupport.h"

#include "picture/TestPictures.h"
#include "platform/ui/wayland/WaylandDisplay.h"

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

} // namespace
