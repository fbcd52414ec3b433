// The Windows program (imagesaver.scr) as Windows starts a screen saver, run under Wine on a
// private X server: what a user sees of the show and the settings dialog, how they end, and
// the preview inside a window of another program. Runs when IMAGESAVER_WIN_BUILD names the
// Windows build folder (scripts/test-windows.sh sets it, with a Wine prefix of its own);
// skipped otherwise.
#include <gtest/gtest.h>

#include "support/TestPictures.h"
#include "support/XTestSupport.h"

#include "platform/IniFile.h"

#include <cstdlib>

using namespace xtest;
using testpics::Pattern;

namespace {

constexpr int ScreenW = 1024, ScreenH = 768;
// Wine's first start in a prefix sets the prefix up; the caps only keep a broken run from
// hanging the suite.
constexpr int WineCapMs = 90000;

fs::path WindowsBuild() {
    const char* dir = std::getenv("IMAGESAVER_WIN_BUILD");
    return dir ? fs::path(dir) : fs::path();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The Windows spelling of a file of this machine (Wine's drive Z: is the root folder).
std::string WinePath(const fs::path& path) {
    std::string s = "Z:" + path.string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

// One X server and one Wine session for the whole program: Wine's desktop process belongs to
// the display it was first started on, so every test shares both.
class WineE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (WindowsBuild().empty())
            return;
        X = new TXvfb(ScreenW, ScreenH);
        // A Wine session of an earlier, headless run would keep its display-less desktop.
        [[maybe_unused]] int rc = std::system("wineserver -k >/dev/null 2>&1; wineserver -w");
    }
    static void TearDownTestSuite() {
        if (!X)
            return;
        [[maybe_unused]] int rc = std::system("wineserver -k >/dev/null 2>&1; wineserver -w");
        delete X;
        X = nullptr;
    }

    void SetUp() override {
        if (WindowsBuild().empty())
            GTEST_SKIP() << "IMAGESAVER_WIN_BUILD names no Windows build";
        Dir = fs::temp_directory_path() /
              ("imagesaver-wine-" + std::to_string(getpid()) + "-" + std::to_string(++Count));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        fs::copy_file(WindowsBuild() / "app" / "imagesaver.scr", Dir / "imagesaver.scr");
        Picture = Pattern(200, 150, 7);
        gfx::SaveBmp(Picture, (Dir / "first.bmp").string());
    }
    void TearDown() override {
        std::error_code ec;
        if (!Dir.empty())
            fs::remove_all(Dir, ec);
    }

    fs::path SettingsPath() const { return Dir / "imagesaver.002"; }

    void WriteSettings(const std::string& set = "") const {
        std::ofstream(SettingsPath(), std::ios::binary)
            << "[Set]\n"
            << set << "\nImageInterval=60\nEffectSpeed=1\nPlayMusic=0\n[Caption]\nPosition=0\n"
            << OnlyEffects({}) << "[Pictures]\n"
            << WinePath(Dir / "first.bmp") << "=1\n";
    }

    std::map<std::string, std::string> Env() const {
        std::map<std::string, std::string> env{{"DISPLAY", X->Name()}, {"WINEDEBUG", "-all"}};
        return env;
    }

    std::unique_ptr<TProcess> Start(std::vector<std::string> args) {
        args.insert(args.begin(), {"wine", (Dir / "imagesaver.scr").string()});
        return std::make_unique<TProcess>(args, Env(), Dir.string());
    }

    bool PictureCentred() const {
        return Shows(X->Grab(), Picture, (ScreenW - Picture.Width()) / 2,
                     (ScreenH - Picture.Height()) / 2);
    }

    std::unique_ptr<TProcess> StartShow() {
        auto show = Start({"/s"});
        EXPECT_TRUE(WaitFor([&] { return PictureCentred(); }, WineCapMs))
            << "the picture never showed";
        return show;
    }

    Window Dialog() const { return FindNamedWindow(X->Dpy(), X->Root(), "Image Saver Setting"); }

    // A click at a point of a window (its own coordinates).
    void ClickIn(Window w, int x, int y) const {
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates(X->Dpy(), w, X->Root(), 0, 0, &left, &top, &child);
        X->XDo("mousemove " + std::to_string(left + x) + " " + std::to_string(top + y) +
               " click 1");
    }

    static TXvfb* X;
    static int Count;
    fs::path Dir;
    gfx::Bitmap Picture;
};

TXvfb* WineE2ETest::X = nullptr;
int WineE2ETest::Count = 0;

TEST_F(WineE2ETest, ShowPutsTheFirstPictureOnScreenAndAKeyEndsIt) {
    WriteSettings();
    auto show = StartShow();
    gfx::Bitmap screen = X->Grab();
    for (auto [x, y] : {std::pair{0, 0}, {ScreenW - 1, ScreenH - 1}, {ScreenW / 2, 5}})
        EXPECT_EQ(screen.Pixel(x, y), 0u) << x << "," << y;
    X->XDo("key a");
    EXPECT_EQ(show->WaitExit(WineCapMs), 0);
}

TEST_F(WineE2ETest, SecondShowEndsAtOnceAndLeavesTheFirstRunning) {
    WriteSettings();
    auto show = StartShow();
    auto second = Start({"/s"});
    EXPECT_EQ(second->WaitExit(WineCapMs), 0);
    EXPECT_TRUE(show->Running());
    EXPECT_TRUE(PictureCentred());
    X->XDo("key a");
    EXPECT_EQ(show->WaitExit(WineCapMs), 0);
}

// The dialog's OK writes the settings file; Cancel leaves it as it was, byte for byte.
TEST_F(WineE2ETest, DialogOkWritesTheSettingsAndCancelWritesNothing) {
    const std::string before = "[Set]\nScrName=Harbour Lights\n";
    std::ofstream(SettingsPath(), std::ios::binary) << before;
    for (const char* key : {"Escape", "Return"}) {
        auto dialog = Start({"/c"});
        ASSERT_TRUE(WaitFor([&] { return Dialog() != 0; }, WineCapMs)) << "no dialog on screen";
        Settle();
        // Escape leaves the dialog open; Cancel is a click on its button, at the same place
        // as on Linux.
        if (std::string(key) == "Escape") {
            X->XDo("key Escape");
            Settle();
            ASSERT_TRUE(dialog->Running()) << "Escape closed the dialog";
            ClickIn(Dialog(), 349 + 36, 305 + 12);
            EXPECT_EQ(dialog->WaitExit(WineCapMs), 0);
            EXPECT_EQ(ReadFile(SettingsPath()), before);
        } else {
            X->XDo("key Return");
            EXPECT_EQ(dialog->WaitExit(WineCapMs), 0);
            platform::TIniFile ini(SettingsPath().string());
            EXPECT_EQ(ini.ReadString("Set", "ScrName", ""), "Harbour Lights");
            EXPECT_NE(ini.ReadString("Set", "ImageInterval", "<none>"), "<none>")
                << "OK wrote no settings";
        }
    }
}

// The host program makes the parent window, starts the preview in it and checks its life.
TEST_F(WineE2ETest, PreviewLivesInsideItsParentAndEndsWithIt) {
    WriteSettings();
    fs::path host = WindowsBuild() / "tests" / "preview_host.exe";
    ASSERT_TRUE(fs::exists(host)) << host;
    TProcess run({"wine", host.string(), WinePath(Dir / "imagesaver.scr")}, Env(), Dir.string());
    EXPECT_EQ(run.WaitExit(WineCapMs), 0);
}

} // namespace
