// The real program under a private X server: what a user sees and how a show ends.
#include "support/OnePictureShow.h"

#include <X11/Xatom.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

using namespace xtest;

namespace {

using E2EShowTest = TOnePictureShow;

TEST_F(E2EShowTest, FirstPictureCoversTheScreenPixelForPixel) {
    WriteSettings("");
    auto begin = std::chrono::steady_clock::now();
    auto show = Start({"/s"});
    ASSERT_TRUE(WaitFor([&] { return PictureCentred(); }));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - begin)
                  .count();
    RecordProperty("first_picture_ms", int(ms));
    std::printf("first picture on screen after %lld ms\n", static_cast<long long>(ms));
    // Black around the picture, up to the screen's corners.
    gfx::Bitmap screen = X.Grab();
    for (auto [x, y] : {std::pair{0, 0}, {ScreenW - 1, ScreenH - 1}, {ScreenW / 2, 5}})
        EXPECT_EQ(screen.Pixel(x, y), 0u) << x << "," << y;
    // A show without music never loads the sound library and all it brings along.
    std::ifstream maps("/proc/" + std::to_string(show->Pid()) + "/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), {});
    EXPECT_NE(mapped.find("libjpeg"), std::string::npos);
    EXPECT_EQ(mapped.find("libSDL2"), std::string::npos);
    X.XDo("key a");
    EXPECT_EQ(show->WaitExit(), 0);
}

// A server resets itself when its last client leaves. A show that is its only client (as under
// xvfb-run, with no desktop around it) must come up and stay all the same.
TEST(E2EAloneTest, ShowStaysUpAsTheServersOnlyClient) {
    // The shipped sample saver, its pictures found in the source tree's data folder.
    TSaverFolder saver;
    fs::copy_file(std::string(IMAGESAVER_SOURCE_DIR) + "/data/Sample.002",
                  saver.Path("imagesaver.002"));
    saver.WriteRegistry("[Software\\Tarnwick\\SkivoPro]\n@=" + std::string(IMAGESAVER_SOURCE_DIR) +
                        "/data\n");
    std::string script = "\"$1\" /s & show=$!; sleep 2; kill -0 $show || exit 3; kill $show";
    std::map<std::string, std::string> env = {
        {"XDG_RUNTIME_DIR", (saver.Dir() / "run").string()},
        {"XDG_CONFIG_HOME", (saver.Dir() / "config").string()}};
    TProcess run({"xvfb-run", "-a", "-s", "-screen 0 640x480x24 -nolisten tcp", "bash", "-c",
                  script, "alone", saver.Program()},
                 env);
    EXPECT_EQ(run.WaitExit(30000), 0) << "the show did not stay up";
}

// One row of the exit rules: inputs that must leave the show running, then the one that
// ends it.
struct TExitRow {
    const char* Name;
    const char* Settings;
    std::vector<const char*> Ignored;
    const char* Ends;
};

void PrintTo(const TExitRow& r, std::ostream* os) {
    *os << r.Name;
}

const char* TenMoves = "mousemove 100 100 mousemove 120 100 mousemove 140 100 "
                       "mousemove 160 100 mousemove 180 100 mousemove 200 100 "
                       "mousemove 220 100 mousemove 240 100 mousemove 260 100 "
                       "mousemove 280 100";

class E2EExitTest : public E2EShowTest, public ::testing::WithParamInterface<TExitRow> {};

TEST_P(E2EExitTest, EndsOnExactlyTheInputItsSettingsName) {
    const TExitRow& row = GetParam();
    WriteSettings(row.Settings);
    auto show = StartShow();
    for (const char* input : row.Ignored) {
        X.XDo(input);
        Settle();
        ASSERT_TRUE(show->Running()) << "ended on: " << input;
    }
    X.XDo(row.Ends);
    EXPECT_EQ(show->WaitExit(), 0) << "did not end on: " << row.Ends;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, E2EExitTest,
    ::testing::Values(
        // The defaults: a key or a left or right click ends it, moving does not, nor does the
        // middle button.
        TExitRow{"AnyKeyByDefault", "", {TenMoves, "click 2"}, "key a"},
        TExitRow{"LeftClickByDefault", "", {"click 2"}, "click 1"},
        TExitRow{"RightClickByDefault", "", {}, "click 3"},
        TExitRow{"EscapeOnly",
                 "OnlyEscKeyExit=1\nMouseMove=1",
                 {"key a", "key Return", "click 1", "click 3", TenMoves},
                 "key Escape"},
        TExitRow{"AltEscapeCountsAsEscape", "OnlyEscKeyExit=1", {"key alt+a"}, "key alt+Escape"},
        TExitRow{"ShowCursorIgnoresTheMouseButNotKeys",
                 "ShowCursor=1\nKeyboardPress=0\nMouseMove=1",
                 {"click 1", "click 3", TenMoves},
                 "key b"},
        TExitRow{"KeysOffLeavesClicks", "KeyboardPress=0", {"key a", "key Escape"}, "click 1"},
        TExitRow{"ClicksOffLeavesKeys", "MousePress=0", {"click 1", "click 3"}, "key a"}),
    [](const auto& test) { return std::string(test.param.Name); });

// Moves of the pointer along a row, each given time to arrive as an event of its own: moves
// that reach a busy program together may come to it as one.
std::string PointerMoves(int count, int x, int y) {
    std::string cmd;
    for (int i = 0; i < count; ++i)
        cmd += "mousemove " + std::to_string(x + 10 * i) + " " + std::to_string(y) + " sleep 0.05 ";
    return cmd;
}

TEST_F(E2EShowTest, SixMouseMovesAreToleratedAndMoreEndTheShow) {
    WriteSettings("MouseMove=1");
    auto show = StartShow();
    X.XDo(PointerMoves(6, 300, 300));
    Settle();
    ASSERT_TRUE(show->Running());
    // The tolerance starts again every two seconds, not aligned to the moves, so a burst of
    // seven can straddle a reset; a second burst cannot straddle another.
    for (int burst = 0; burst < 2 && show->Running(); ++burst) {
        X.XDo(PointerMoves(7, 400, 400));
        WaitFor([&] { return !show->Running(); }, 1000);
    }
    EXPECT_EQ(show->WaitExit(), 0);
}

TEST_F(E2EShowTest, CursorHiddenDuringTheShowAndBackAfterwards) {
    WriteSettings("");
    ASSERT_TRUE(X.CursorShows());
    auto show = StartShow();
    EXPECT_TRUE(WaitFor([&] { return !X.CursorShows(); }));
    X.XDo("key a");
    ASSERT_EQ(show->WaitExit(), 0);
    EXPECT_TRUE(X.CursorShows());
}

TEST_F(E2EShowTest, ShowCursorKeepsTheCursor) {
    WriteSettings("ShowCursor=1");
    auto show = StartShow();
    Settle();
    EXPECT_TRUE(X.CursorShows());
    X.XDo("key a");
    EXPECT_EQ(show->WaitExit(), 0);
}

// The server's blanking is held off without touching the user's timeout.
TEST_F(E2EShowTest, ServerSaverTimeoutIsNeverChanged) {
    WriteSettings("");
    XSetScreenSaver(X.Dpy(), 300, 30, PreferBlanking, AllowExposures);
    XSync(X.Dpy(), False);
    auto timeout = [&] {
        int t = -1, interval, blanking, exposures;
        XGetScreenSaver(X.Dpy(), &t, &interval, &blanking, &exposures);
        return t;
    };
    auto show = StartShow();
    EXPECT_EQ(timeout(), 300);
    X.XDo("key a");
    ASSERT_EQ(show->WaitExit(), 0);
    EXPECT_EQ(timeout(), 300);
}

TEST_F(E2EShowTest, SecondStartEndsAtOnceAndLeavesTheShowRunning) {
    WriteSettings("");
    auto show = StartShow();
    for (const char* mode : {"/s", "/c", "/p"}) {
        auto second = Start({mode});
        EXPECT_EQ(second->WaitExit(), 0) << mode;
        EXPECT_TRUE(show->Running()) << mode;
    }
    EXPECT_TRUE(PictureCentred());
    X.XDo("key a");
    EXPECT_EQ(show->WaitExit(), 0);
}

TEST_F(E2EShowTest, ScrambledPictureShowsAndLeavesNoScratchFile) {
    std::string plain = Saver.Path("plain.bmp");
    gfx::SaveBmp(Picture, plain);
    TProcess scramble({Saver.Program(), "--scramble", plain, Saver.Path("scrambled.bmp")},
                      Saver.Env(X));
    ASSERT_EQ(scramble.WaitExit(), 0);
    fs::remove(Saver.Path("first.bmp"));
    WriteSettings("ImageEncrypt=1", "", "scrambled.bmp");
    auto show = StartShow();
    for (const auto& entry : fs::directory_iterator(Saver.Dir()))
        EXPECT_EQ(entry.path().filename().string().rfind("tempimagefile", 0), std::string::npos)
            << entry.path();
    X.XDo("key a");
    EXPECT_EQ(show->WaitExit(), 0);
}

// A broken file first in the list, plain or scrambled: the show passes over it at once and
// puts the next picture on screen, long before the interval of a minute is up.
TEST_F(E2EShowTest, ABrokenFirstPictureGivesWayToTheNext) {
    std::ofstream(Saver.Path("broken.jpg")) << "not a picture";
    TProcess scramble(
        {Saver.Program(), "--scramble", Saver.Path("first.bmp"), Saver.Path("scrambled.bmp")},
        Saver.Env(X));
    ASSERT_EQ(scramble.WaitExit(), 0);
    for (const char* row : {"ImageEncrypt=0", "ImageEncrypt=1"}) {
        const bool scrambled = row == std::string("ImageEncrypt=1");
        Saver.WriteSettings("[Set]\n" + std::string(row) +
                            "\nRandomImage=0\nImageInterval=60\nEffectSpeed=1\nPlayMusic=0\n"
                            "[Caption]\nPosition=0\n" +
                            OnlyEffects({}) + "[Pictures]\n" + Saver.Path("broken.jpg") + "=1\n" +
                            Saver.Path(scrambled ? "scrambled.bmp" : "first.bmp") + "=1\n");
        auto show = Start({"/s"});
        EXPECT_TRUE(WaitFor([&] { return PictureCentred(); })) << row;
        X.XDo("key a");
        EXPECT_EQ(show->WaitExit(), 0) << row;
    }
}

// With no picture that loads, the show puts up its backdrop picture and keeps running.
TEST_F(E2EShowTest, NothingThatLoadsShowsTheBackdrop) {
    std::ofstream(Saver.Path("broken.jpg")) << "not a picture";
    const gfx::TColor tile = gfx::RGB(30, 160, 90);
    gfx::SaveBmp(gfx::Bitmap(16, 16, tile), Saver.Path("back.bmp"));
    Saver.WriteSettings("[Set]\nBack_Mode_UseColor=0\nBack_Image_UseTiled=1\nBack_Image_Filename=" +
                        Saver.Path("back.bmp") +
                        "\nImageInterval=1\nEffectSpeed=1\nPlayMusic=0\n[Caption]\nPosition=0\n" +
                        OnlyEffects({}) + "[Pictures]\n" + Saver.Path("broken.jpg") + "=1\n");
    auto show = Start({"/s"});
    EXPECT_TRUE(WaitFor([&] {
        return X.PixelAt(5, 5) == tile && X.PixelAt(ScreenW - 3, ScreenH - 3) == tile;
    })) << "the backdrop never showed";
    X.XDo("key a");
    EXPECT_EQ(show->WaitExit(), 0);
}

// Solid pictures, told apart by the colour in the screen's centre.
TEST_F(E2EShowTest, PicturesFollowTheListOrderOnTheInterval) {
    const gfx::TColor colours[] = {gfx::RGB(200, 0, 0), gfx::RGB(0, 200, 0), gfx::RGB(0, 0, 200)};
    std::string pictures;
    for (int i = 0; i < 3; ++i) {
        std::string name = "solid" + std::to_string(i) + ".bmp";
        gfx::SaveBmp(gfx::Bitmap(100, 100, colours[i]), Saver.Path(name));
        pictures += Saver.Path(name) + "=1\n";
    }
    Saver.WriteSettings("[Set]\nImageInterval=1\nEffectSpeed=1\nRandomImage=0\nPlayMusic=0\n"
                        "[Caption]\nPosition=0\n" +
                        OnlyEffects({118}) + "[Pictures]\n" + pictures);
    auto show = Start({"/s"});
    std::vector<int> seen;
    WaitFor([&] {
        gfx::TColor c = X.PixelAt(ScreenW / 2, ScreenH / 2);
        for (int i = 0; i < 3; ++i)
            if (c == colours[i] && (seen.empty() || seen.back() != i))
                seen.push_back(i);
        return seen.size() >= 5;
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0, 1}));
    X.XDo("key a");
    EXPECT_EQ(show->WaitExit(), 0);
}

TEST_F(E2EShowTest, ShuffleOfTwoPicturesAlternates) {
    const gfx::TColor colours[] = {gfx::RGB(250, 250, 0), gfx::RGB(0, 250, 250)};
    std::string pictures;
    for (int i = 0; i < 2; ++i) {
        std::string name = "solid" + std::to_string(i) + ".bmp";
        gfx::SaveBmp(gfx::Bitmap(100, 100, colours[i]), Saver.Path(name));
        pictures += Saver.Path(name) + "=1\n";
    }
    // Every tick clears the screen and fades in from black, so a picture drawn twice in a row
    // shows as the same colour on both sides of a dark spell.
    Saver.WriteSettings("[Set]\nImageInterval=1\nEffectSpeed=3\nRandomImage=1\nClearOldImage=1\n"
                        "PlayMusic=0\n[Caption]\nPosition=0\n" +
                        OnlyEffects({118}) + "[Pictures]\n" + pictures);
    auto show = Start({"/s"});
    constexpr int Dark = -1;
    std::vector<int> seen;
    WaitFor([&] {
        gfx::TColor c = X.PixelAt(ScreenW / 2, ScreenH / 2);
        int state = -2;
        if (gfx::GetRValue(c) < 40 && gfx::GetGValue(c) < 40 && gfx::GetBValue(c) < 40)
            state = Dark;
        for (int i = 0; i < 2; ++i)
            if (c == colours[i])
                state = i;
        if (state != -2 && (seen.empty() || seen.back() != state))
            seen.push_back(state);
        return std::count_if(seen.begin(), seen.end(), [](int s) { return s >= 0; }) >= 5;
    });
    std::vector<int> pictureOrder;
    for (int s : seen)
        if (s >= 0)
            pictureOrder.push_back(s);
    ASSERT_EQ(pictureOrder.size(), 5u);
    for (size_t i = 1; i < pictureOrder.size(); ++i)
        EXPECT_NE(pictureOrder[i], pictureOrder[i - 1]) << "picture " << i;
    X.XDo("key a");
    EXPECT_EQ(show->WaitExit(), 0);
}

// --- Preview and hack mode: drawing inside a window of someone else's -----------------------

class E2EWindowTest : public E2EShowTest {
protected:
    void SetUp() override {
        E2EShowTest::SetUp();
        // A caption at the top of the window, white: it shows in hack mode only.
        WriteSettings("", "Position=4\nFontColor=16777215\nFontSize=12\nFontName=Arial");
    }

    // Centred give or take the margins the control adds.
    bool PictureInWindow(int left, int top, int w, int h) const {
        int x = left + (w - Picture.Width()) / 2, y = top + (h - Picture.Height()) / 2;
        return ShowsWithin(X.Grab(), Picture,
                           {x - 2, y - 2, x + Picture.Width() + 2, y + Picture.Height() + 2});
    }

    // Any light pixel in the band of the window above the picture.
    bool CaptionAbovePicture(int left, int top, int w, int h) const {
        gfx::Bitmap screen = X.Grab();
        int pictureTop = top + (h - Picture.Height()) / 2 - 2;
        for (int y = top; y < pictureTop; ++y)
            for (int x = left; x < left + w; ++x)
                if (gfx::GetRValue(screen.Pixel(x, y)) > 128)
                    return true;
        return false;
    }

    static std::string Hex(Window w) {
        std::ostringstream s;
        s << "0x" << std::hex << w;
        return s.str();
    }
};

TEST_F(E2EWindowTest, PreviewDrawsInsideItsParentAndEndsWithIt) {
    Window parent = X.MakeWindow(40, 40, 320, 240);
    auto preview = Start({"/p", std::to_string(parent)});
    ASSERT_TRUE(WaitFor([&] { return PictureInWindow(40, 40, 320, 240); }));
    EXPECT_FALSE(CaptionAbovePicture(40, 40, 320, 240));
    // Input over the preview does nothing.
    X.XDo("mousemove 100 100 click 1 key a");
    Settle();
    ASSERT_TRUE(preview->Running());
    XDestroyWindow(X.Dpy(), parent);
    XSync(X.Dpy(), False);
    EXPECT_EQ(preview->WaitExit(), 0);
}

TEST_F(E2EWindowTest, PreviewFollowsItsParentsSize) {
    Window parent = X.MakeWindow(0, 0, 320, 240);
    auto preview = Start({"/p", std::to_string(parent)});
    ASSERT_TRUE(WaitFor([&] { return PictureInWindow(0, 0, 320, 240); }));
    XResizeWindow(X.Dpy(), parent, 600, 400);
    XSync(X.Dpy(), False);
    // The picture stays where the next one lands; the preview's own size shows at its edge.
    EXPECT_TRUE(WaitFor([&] {
        XWindowAttributes a;
        Window root, parentOfChild, *children = nullptr;
        unsigned count = 0;
        XQueryTree(X.Dpy(), parent, &root, &parentOfChild, &children, &count);
        bool sized = count == 1 && XGetWindowAttributes(X.Dpy(), children[0], &a) &&
                     a.width == 600 && a.height == 400;
        if (children)
            XFree(children);
        return sized;
    }));
    preview->Signal(SIGKILL);
}

TEST_F(E2EWindowTest, PreviewOfNoWindowEndsQuietly) {
    auto preview = Start({"/p", "12345"});
    EXPECT_EQ(preview->WaitExit(), 0);
}

TEST_F(E2EWindowTest, PreviewWithoutAParentIsATopLevelWindow) {
    auto preview = Start({"/p", "abc"});
    ASSERT_TRUE(WaitFor([&] { return PictureInWindow(235, 129, 517, 392); }));
    // Closing it ends the run.
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(X.Dpy(), X.Root(), &root, &parent, &children, &count);
    Atom protocols = XInternAtom(X.Dpy(), "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom(X.Dpy(), "WM_DELETE_WINDOW", False);
    for (unsigned i = 0; i < count; ++i) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = children[i];
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(deleteWindow);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(X.Dpy(), children[i], False, NoEventMask, &e);
    }
    if (children)
        XFree(children);
    XSync(X.Dpy(), False);
    EXPECT_EQ(preview->WaitExit(), 0);
}

TEST_F(E2EWindowTest, HackDrawsInsideTheGivenWindowWithCaptionAndEndsOnSigterm) {
    Window target = X.MakeWindow(100, 50, 400, 300);
    auto hack = Start({"-window-id", Hex(target)});
    ASSERT_TRUE(WaitFor([&] { return PictureInWindow(100, 50, 400, 300); }));
    EXPECT_TRUE(WaitFor([&] { return CaptionAbovePicture(100, 50, 400, 300); }));
    // Input is xscreensaver's business: nothing here ends the run.
    X.XDo("mousemove 200 200 click 1 key a");
    Settle();
    ASSERT_TRUE(hack->Running());
    hack->Signal(SIGTERM);
    EXPECT_EQ(hack->WaitExit(), 0);
}

TEST_F(E2EWindowTest, HackFindsXscreensaversWindowAndEndsWithIt) {
    Window target = X.MakeWindow(10, 10, 300, 200);
    auto env = Saver.Env(X);
    env["XSCREENSAVER_WINDOW"] = Hex(target);
    TProcess hack({Saver.Program(), "-root"}, env);
    ASSERT_TRUE(WaitFor([&] { return PictureInWindow(10, 10, 300, 200); }));
    XDestroyWindow(X.Dpy(), target);
    XSync(X.Dpy(), False);
    EXPECT_EQ(hack.WaitExit(), 0);
}

// xscreensaver runs one hack per screen at the same time: the second is not turned away.
TEST_F(E2EWindowTest, HacksOnTwoScreensRunSideBySide) {
    Window left = X.MakeWindow(0, 0, 320, 240), right = X.MakeWindow(400, 0, 320, 240);
    auto first = Start({"-window-id", Hex(left)});
    auto second = Start({"-window-id", Hex(right)});
    EXPECT_TRUE(WaitFor([&] { return PictureInWindow(0, 0, 320, 240); }));
    EXPECT_TRUE(WaitFor([&] { return PictureInWindow(400, 0, 320, 240); }));
    ASSERT_TRUE(first->Running());
    ASSERT_TRUE(second->Running());
    first->Signal(SIGTERM);
    second->Signal(SIGTERM);
    EXPECT_EQ(first->WaitExit(), 0);
    EXPECT_EQ(second->WaitExit(), 0);
}

} // namespace
