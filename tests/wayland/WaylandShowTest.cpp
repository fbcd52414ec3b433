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

// The pointer through a virtual pointer device of the test's own: the same exit rules as on
// X11, small moves tolerated as there (six in two seconds).
struct TPointerInput {
    const char* Name;
    std::function<bool(const TSway&)> Send;
};

// Moves of the pointer, one motion each: back and forth by a step, or on along a row.
TPointerInput Moves(const char* name, int count, int step, bool backAndForth) {
    return {name, [=](const TSway& sway) {
                for (int i = 0; i < count; ++i)
                    if (!sway.MovePointer(101 + step * (backAndForth ? i % 2 : i), 361))
                        return false;
                return true;
            }};
}

TPointerInput Click(const char* name, uint32_t button) {
    return {name, [=](const TSway& sway) { return sway.Click(button); }};
}

TPointerInput Key(const char* name, const std::string& wtypeArgs) {
    return {name, [=](const TSway& sway) { return sway.Key(wtypeArgs); }};
}

// A fine mouse's tremor: one move onto a pixel, then motions of a quarter pixel back and forth
// that never leave it, which X never reports as moves.
const TPointerInput Tremor = {"a tremor within a pixel", [](const TSway& sway) {
                                  if (!sway.MovePointer(101, 361))
                                      return false;
                                  for (int i = 0; i < 20; ++i)
                                      if (!sway.NudgePointer(i % 2 ? -0.25 : 0.25, 0))
                                          return false;
                                  return true;
                              }};
const TPointerInput Jiggle = Moves("six small moves", 6, 2, true);
const TPointerInput LongMove = Moves("a long movement", 30, 20, false);
const TPointerInput LeftClick = Click("left click", BTN_LEFT);
const TPointerInput MiddleClick = Click("middle click", BTN_MIDDLE);
const TPointerInput RightClick = Click("right click", BTN_RIGHT);

// Inputs that must leave the show running, then the one that ends it.
struct TPointerRow {
    const char* Name;
    const char* Settings;
    std::vector<TPointerInput> Ignored;
    TPointerInput Ends;
};

void PrintTo(const TPointerRow& r, std::ostream* os) {
    *os << r.Name;
}

class WaylandPointerTest : public WaylandShowTest,
                           public ::testing::WithParamInterface<TPointerRow> {
protected:
    void SetUp() override {
        WaylandShowTest::SetUp();
        if (IsSkipped())
            return;
        if (std::string problem = Sway.AddPointer(); !problem.empty())
            GTEST_SKIP() << problem;
    }
};

TEST_P(WaylandPointerTest, EndsOnExactlyThePointerInputItsSettingsName) {
    const TPointerRow& row = GetParam();
    WriteSettings(row.Settings);
    auto show = StartShow();
    for (const TPointerInput& input : row.Ignored) {
        ASSERT_TRUE(input.Send(Sway)) << input.Name;
        Settle();
        ASSERT_TRUE(show->Running()) << "ended on: " << input.Name;
    }
    ASSERT_TRUE(row.Ends.Send(Sway)) << row.Ends.Name;
    EXPECT_EQ(show->WaitExit(), 0) << "did not end on: " << row.Ends.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WaylandPointerTest,
    ::testing::Values(
        // By default a left or right click ends the show; moving does not, nor does the
        // middle button.
        TPointerRow{"LeftClickByDefault", "", {LongMove, MiddleClick}, LeftClick},
        TPointerRow{"RightClickByDefault", "", {}, RightClick},
        TPointerRow{"MovingEndsWhereAskedButNotAJiggle", "MouseMove=1", {Jiggle}, LongMove},
        TPointerRow{"TremorWithinAPixelIsNoMove", "MouseMove=1", {Tremor}, LongMove},
        TPointerRow{"ClicksOffLeaveKeys", "MousePress=0", {LeftClick, RightClick}, Key("a", "a")},
        TPointerRow{"EscapeOnly",
                    "OnlyEscKeyExit=1\nMouseMove=1",
                    {LeftClick, RightClick, LongMove},
                    Key("Escape", "-k Escape")},
        TPointerRow{"ShowCursorIgnoresThePointer",
                    "ShowCursor=1\nKeyboardPress=0\nMouseMove=1",
                    {LeftClick, RightClick, LongMove},
                    Key("b", "b")}),
    [](const auto& test) { return std::string(test.param.Name); });

// No cursor over the show, whether the pointer was there when it started or came in the
// middle of it (a mouse plugged in).
class WaylandCursorTest : public WaylandShowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WaylandCursorTest, NoCursorOverTheShow) {
    const bool pointerFirst = GetParam();
    WriteSettings("");
    auto picture = [&] {
        return Shows(Sway.Grab(true), Picture, (OutputW - Picture.Width()) / 2,
                     (OutputH - Picture.Height()) / 2);
    };
    std::unique_ptr<TProcess> show;
    if (!pointerFirst)
        show = StartShow();
    if (std::string problem = Sway.AddPointer(); !problem.empty())
        GTEST_SKIP() << problem;
    ASSERT_TRUE(Sway.MovePointer(OutputW / 2, OutputH / 2));
    if (pointerFirst) {
        // The cursor itself can be seen over the desktop: a grab would show it.
        gfx::Bitmap before = Sway.Grab(true);
        ASSERT_TRUE(Sway.MovePointer(OutputW / 2 + 40, OutputH / 2));
        ASSERT_NE(Sway.Grab(true), before) << "no cursor to see in a grab";
        show = std::make_unique<TProcess>(std::vector<std::string>{Saver.Program(), "/s"},
                                          Sway.Env(Saver));
    }
    // Over the middle of the picture, moving.
    for (int x : {OutputW / 2 - 20, OutputW / 2})
        ASSERT_TRUE(Sway.MovePointer(x, OutputH / 2));
    EXPECT_TRUE(WaitFor(picture)) << "the cursor shows over the picture";
    ASSERT_TRUE(Sway.Click(BTN_LEFT));
    EXPECT_EQ(show->WaitExit(), 0);
}

std::string PointerWhen(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "ThereFirst" : "AddedDuringTheShow";
}

INSTANTIATE_TEST_SUITE_P(Pointer, WaylandCursorTest, ::testing::Values(true, false), PointerWhen);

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

    std::unique_ptr<TProcess> StartShow(const std::string& extra, const std::string& set = "") {
        Saver.WriteSettings("[Set]\n" + set +
                            "ImageInterval=60\nEffectSpeed=1\nRandomImage=0\nPlayMusic=0\n"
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

// On X11 one window covers both outputs and a move from one onto the other is a move in it;
// here each output has a surface of its own, and the compositor tells of such a move only as
// leaving one and entering the other.
TEST_F(WaylandOutputsTest, MovesFromOneOutputOntoTheOtherCountAsMoves) {
    if (std::string problem = Sway.AddPointer(); !problem.empty())
        GTEST_SKIP() << problem;
    ASSERT_TRUE(Sway.MovePointer(OutputW - 10, OutputH / 2));
    auto show = StartShow("", "MouseMove=1\n");
    ASSERT_TRUE(WaitFor([&] { return Sway.Grab().Pixel(OutputW / 2, OutputH / 2) != 0u; }))
        << "the picture never showed";
    // Each across the seam: more than the six tolerated within the two seconds the count
    // lasts, however the moves fall against it.
    for (int i = 0; i < 20 && show->Running(); ++i)
        ASSERT_TRUE(Sway.MovePointer(OutputW + (i % 2 ? -10 : 10), OutputH / 2));
    EXPECT_EQ(show->WaitExit(), 0) << "did not end on moves across the seam";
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
