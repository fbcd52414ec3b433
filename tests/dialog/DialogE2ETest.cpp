// The settings dialog of the real program on a private X server: its window, what OK, Enter,
// Escape and Cancel do to the settings file, changes made through the controls, dragging, and
// the links handed to the desktop's opener.
#include <gtest/gtest.h>

#include "support/XTestSupport.h"

#include "dialog/ImageConfigFormPBackground.h"
#include "dialog/ImageConfigFormPLogic.h"
#include "platform/IniFile.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

using namespace xtest;

namespace {

constexpr int ScreenW = 1024, ScreenH = 768;
constexpr const char* Title = "Image Saver Setting";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DialogE2ETest : public ::testing::Test {
protected:
    std::string SettingsPath() const { return Saver.Path("imagesaver.002"); }

    // Starts the settings dialog (by default the program's own, with /c) and waits until it is
    // fully painted on screen.
    std::unique_ptr<TProcess> Open(const std::map<std::string, std::string>& extraEnv = {},
                                   const std::vector<std::string>& args = {"/c"}) {
        auto env = Saver.Env(X);
        for (const auto& [k, v] : extraEnv)
            env[k] = v;
        std::vector<std::string> argv{Saver.Program()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto p = std::make_unique<TProcess>(argv, env);
        EXPECT_TRUE(WaitFor([&] { return Locate() && Painted(); }))
            << "no dialog on screen: window " << Dialog << " at " << Left << "," << Top << " "
            << Width << "x" << Height;
        return p;
    }

    // Finds the dialog and where it is on the screen.
    bool Locate() {
        XSync(X.Dpy(), False);
        Dialog = FindNamedWindow(X.Dpy(), X.Root(), Title);
        if (!Dialog)
            return false;
        XWindowAttributes a;
        if (!XGetWindowAttributes(X.Dpy(), Dialog, &a) || a.map_state != IsViewable)
            return false;
        Width = a.width;
        Height = a.height;
        Window child = 0;
        XTranslateCoordinates(X.Dpy(), Dialog, X.Root(), 0, 0, &Left, &Top, &child);
        return true;
    }

    // The background's left band and the default button's dark frame both show.
    bool Painted() const {
        static const gfx::Bitmap background = dialog::DialogBackground();
        return X.PixelAt(Left + 5, Top + 200) == background.Pixel(5, 200) &&
               X.PixelAt(Left + 265, Top + 305) == gfx::RGB(0, 0, 0);
    }

    // Input at a point of the dialog (its own coordinates).
    void Click(int x, int y) {
        X.XDo("mousemove " + std::to_string(Left + x) + " " + std::to_string(Top + y) + " click 1");
    }
    void ClickOK() { Click(265 + 36, 305 + 12); }
    void ClickCancel() { Click(349 + 36, 305 + 12); }

    std::string Key(const char* section, const char* key) const {
        return KeyOf(SettingsPath(), section, key);
    }
    static std::string KeyOf(const std::string& file, const char* section, const char* key) {
        platform::TIniFile ini(file);
        return ini.ReadString(section, key, "<none>");
    }

    // openbox on the test's server, once it has set itself up; null when it is not installed.
    std::unique_ptr<TProcess> StartWindowManager() {
        if (std::system("command -v openbox >/dev/null 2>&1") != 0)
            return nullptr;
        auto wm =
            std::make_unique<TProcess>(std::vector<std::string>{"openbox", "--sm-disable"},
                                       std::map<std::string, std::string>{
                                           {"DISPLAY", X.Name()},
                                           {"HOME", Saver.Dir().string()},
                                           {"XDG_CONFIG_HOME", (Saver.Dir() / "config").string()}});
        // The work area is among the last things openbox sets up as it starts.
        EXPECT_TRUE(WaitFor([&] { return !Property(X.Root(), "_NET_WORKAREA").empty(); }))
            << "openbox did not start";
        return wm;
    }

    // A window's property of 32-bit items (atoms, windows, cardinals); empty when it has none.
    std::vector<long> Property(Window w, const char* name) const {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> items;
        if (XGetWindowProperty(X.Dpy(), w, XInternAtom(X.Dpy(), name, False), 0, 1 << 16, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            data && format == 32)
            items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        if (data)
            XFree(data);
        return items;
    }
    bool Holds(const std::vector<long>& items, const char* atomName) const {
        long atom = long(XInternAtom(X.Dpy(), atomName, False));
        return std::find(items.begin(), items.end(), atom) != items.end();
    }

    TXvfb X{ScreenW, ScreenH};
    TSaverFolder Saver;
    Window Dialog = 0;
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

TEST_F(DialogE2ETest, BorderlessWindowCentredWithItsTitleAndTheKeyboardButNoGrab) {
    Saver.WriteSettings("[Set]\nScrName=Harbour Lights\n");
    auto dialog = Open();
    EXPECT_EQ(Width, 442);
    EXPECT_EQ(Height, 342);
    EXPECT_EQ(Left, (ScreenW - 442) / 2);
    EXPECT_EQ(Top, (ScreenH - 342) / 2);
    // Asks the window manager for no decorations.
    Atom hints = XInternAtom(X.Dpy(), "_MOTIF_WM_HINTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(X.Dpy(), Dialog, hints, 0, 5, False, AnyPropertyType, &type,
                                 &format, &count, &after, &data),
              Success);
    ASSERT_TRUE(data && count >= 3);
    auto* values = reinterpret_cast<long*>(data);
    EXPECT_TRUE(values[0] & 2) << "decorations not set";
    EXPECT_EQ(values[2], 0) << "decorations asked for";
    XFree(data);
    // The keyboard comes to it, and nothing is grabbed: another client can take the keyboard.
    EXPECT_TRUE(WaitFor([&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(X.Dpy(), &focus, &revert);
        return focus == Dialog;
    }));
    EXPECT_EQ(XGrabKeyboard(X.Dpy(), X.Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XUngrabKeyboard(X.Dpy(), CurrentTime);
    EXPECT_EQ(XGrabPointer(X.Dpy(), X.Root(), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                           None, None, CurrentTime),
              GrabSuccess);
    XUngrabPointer(X.Dpy(), CurrentTime);
    XSync(X.Dpy(), False);
    ClickCancel();
    EXPECT_EQ(dialog->WaitExit(), 0);
}

// A settings file in, OK pressed without touching anything, the keys the dialog edits out.
struct TOkRow {
    const char* Name;
    const char* Settings;
    bool WithMusic;
    std::vector<std::pair<const char*, const char*>> Keys; // "Section/Key", value
};

void PrintTo(const TOkRow& r, std::ostream* os) {
    *os << r.Name;
}

class DialogOkTest : public DialogE2ETest, public ::testing::WithParamInterface<TOkRow> {};

TEST_P(DialogOkTest, OkWithoutChangesStoresWhatTheControlsShow) {
    const TOkRow& row = GetParam();
    std::string text = row.Settings;
    if (row.WithMusic) {
        std::ofstream(Saver.Path("song.mp3")) << "not really music";
        text += "\n[Music]\n" + Saver.Path("song.mp3") + "=1\n";
    }
    Saver.WriteSettings(text);
    auto dialog = Open();
    ClickOK();
    ASSERT_EQ(dialog->WaitExit(), 0);
    for (const auto& [name, value] : row.Keys) {
        std::string n = name;
        std::string section = n.substr(0, n.find('/')), key = n.substr(n.find('/') + 1);
        EXPECT_EQ(Key(section.c_str(), key.c_str()), value) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DialogOkTest,
    ::testing::Values(
        TOkRow{"NoFileWritesTheDefaults",
               "",
               false,
               {{"Set/ImageInterval", "3"},
                {"Set/EffectSpeed", "3"},
                {"Set/StetchImage", "0"},
                {"Set/RandomImage", "1"},
                {"Set/BackgroundColor", "0"},
                {"Set/PlayMusic", "0"},
                {"Caption/ForceHide", "1"},
                {"Set/MouseMove", "0"},
                {"Set/MousePress", "1"},
                {"Set/KeyboardPress", "1"},
                {"Set/WebInterval", "10"},
                {"Set/Author", "<none>"}}},
        TOkRow{"ClampedLow",
               "[Set]\nImageInterval=0\nEffectSpeed=0\nPlayMusic=1\n[Caption]\nPosition=3\n"
               "ForceHide=0\n",
               true,
               {{"Set/ImageInterval", "1"},
                {"Set/EffectSpeed", "1"},
                {"Set/PlayMusic", "1"},
                {"Caption/ForceHide", "0"}}},
        TOkRow{"ClampedHigh",
               "[Set]\nImageInterval=5000\nEffectSpeed=9\nPlayMusic=0\n[Caption]\nPosition=5\n"
               "ForceHide=1\n",
               true,
               {{"Set/ImageInterval", "1000"},
                {"Set/EffectSpeed", "5"},
                {"Set/PlayMusic", "0"},
                {"Caption/ForceHide", "1"}}},
        TOkRow{"HiddenBoxesStoreMusicOffAndCaptionHidden",
               "[Set]\nPlayMusic=1\n[Caption]\nPosition=0\nForceHide=0\n",
               false,
               {{"Set/PlayMusic", "0"}, {"Caption/ForceHide", "1"}, {"Caption/Position", "0"}}},
        TOkRow{"EveryEditedKeyKeepsItsValue",
               "[Set]\nStetchImage=1\nRandomImage=0\nBackgroundColor=1193046\nImageInterval=42\n"
               "EffectSpeed=2\nMouseMove=1\nMousePress=0\nKeyboardPress=0\nShowCursor=1\n"
               "OnlyEscKeyExit=1\nWebsite=http://example.org/\n[Caption]\nPosition=2\n",
               false,
               {{"Set/StetchImage", "1"},
                {"Set/RandomImage", "0"},
                {"Set/BackgroundColor", "1193046"},
                {"Set/ImageInterval", "42"},
                {"Set/EffectSpeed", "2"},
                {"Set/MouseMove", "1"},
                {"Set/MousePress", "0"},
                {"Set/KeyboardPress", "0"},
                {"Set/ShowCursor", "1"},
                {"Set/OnlyEscKeyExit", "1"},
                {"Caption/ForceHide", "0"},
                {"Set/Website", "http://example.org/"}}}),
    [](const auto& test) { return std::string(test.param.Name); });

TEST_F(DialogE2ETest, CancelLeavesTheFileByteForByte) {
    const std::string text = "; a builder's file\r\n[Set]\r\nImageInterval = 7\r\nOdd key=kept\r\n"
                             "[Caption]\r\nPosition=1\r\n[Pictures]\r\n/x/a.jpg=1\r\n";
    Saver.WriteSettings(text);
    struct stat before {};
    ASSERT_EQ(stat(SettingsPath().c_str(), &before), 0);
    auto dialog = Open();
    Click(33 + 212 + 92 + 6, 119 + 15 + 24 + 8); // Stretch
    ClickCancel();
    ASSERT_EQ(dialog->WaitExit(), 0);
    EXPECT_EQ(ReadFile(SettingsPath()), text);
    struct stat after {};
    ASSERT_EQ(stat(SettingsPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(DialogE2ETest, EnterActsAsOkAndEscapeDoesNothing) {
    Saver.WriteSettings("[Set]\nImageInterval=12\n");
    auto dialog = Open();
    X.XDo("key Escape");
    Settle();
    ASSERT_TRUE(dialog->Running()) << "Escape closed the dialog";
    EXPECT_EQ(ReadFile(SettingsPath()), "[Set]\nImageInterval=12\n");
    X.XDo("key Return");
    ASSERT_EQ(dialog->WaitExit(), 0);
    EXPECT_EQ(Key("Set", "ImageInterval"), "12");
    EXPECT_EQ(Key("Set", "EffectSpeed"), "3"); // written: the save happened
}

TEST_F(DialogE2ETest, ChangesMadeThroughTheControlsReachTheFile) {
    Saver.WriteSettings("[Set]\nRandomImage=0\nStetchImage=0\nShowCursor=0\nImageInterval=3\n");
    auto dialog = Open();
    const int sx = 33, sy = 119;                // the pages' top-left corner
    Click(sx + 212 + 92 + 6, sy + 71 + 20 + 8); // Shuffle
    Click(sx + 212 + 92 + 6, sy + 15 + 24 + 8); // Stretch
    Click(sx + 10 + 124 + 20, sy + 15 + 46 + 10);
    X.XDo("key ctrl+a type 25");
    Click(120, 105); // the Exit Conditions tab
    // Round the pages by keyboard and back: Readme, Options, then Readme, Exit Conditions.
    X.XDo("key ctrl+Tab key ctrl+Tab key ctrl+shift+Tab key ctrl+shift+Tab");
    Click(sx + 30 + 6, sy + 115 + 8); // Show mouse cursor
    ClickOK();
    ASSERT_EQ(dialog->WaitExit(), 0);
    EXPECT_EQ(Key("Set", "RandomImage"), "1");
    EXPECT_EQ(Key("Set", "StetchImage"), "1");
    EXPECT_EQ(Key("Set", "ImageInterval"), "25");
    EXPECT_EQ(Key("Set", "ShowCursor"), "1");
}

TEST_F(DialogE2ETest, ATypedValueOutOfRangeIsStoredClampedEvenByEnter) {
    Saver.WriteSettings("[Set]\nImageInterval=3\n");
    auto dialog = Open();
    Click(33 + 10 + 124 + 20, 119 + 15 + 46 + 10);
    // Enter while the edit still has the focus: the text was never clamped on leaving it.
    X.XDo("key ctrl+a type 5000");
    X.XDo("key Return");
    ASSERT_EQ(dialog->WaitExit(), 0);
    EXPECT_EQ(Key("Set", "ImageInterval"), "1000");
}

TEST_F(DialogE2ETest, DraggingTheBackgroundMovesTheWindowByThePointersOffset) {
    Saver.WriteSettings("[Set]\nScrName=Drag me\n");
    auto dialog = Open();
    const int startLeft = Left, startTop = Top;
    // Pressing on the title or on the pages does not drag.
    for (auto [x, y] : {std::pair{100, 45}, {200, 280}}) {
        X.XDo("mousemove " + std::to_string(Left + x) + " " + std::to_string(Top + y) +
              " mousedown 1 mousemove " + std::to_string(Left + x + 40) + " " +
              std::to_string(Top + y + 20) + " mouseup 1");
        Settle();
        ASSERT_TRUE(Locate());
        EXPECT_EQ(Left, startLeft) << x << "," << y;
        EXPECT_EQ(Top, startTop) << x << "," << y;
    }
    // The left band of the picture drags, with any button.
    X.XDo("mousemove " + std::to_string(Left + 8) + " " + std::to_string(Top + 200) +
          " mousedown 3 mousemove " + std::to_string(Left + 30) + " " + std::to_string(Top + 210) +
          " mousemove " + std::to_string(Left + 58) + " " + std::to_string(Top + 230) +
          " mouseup 3");
    EXPECT_TRUE(WaitFor([&] { return Locate() && Left == startLeft + 50 && Top == startTop + 30; }))
        << Left << "," << Top;
    ClickCancel();
    EXPECT_EQ(dialog->WaitExit(), 0);
}

// Clicking a link hands its address to the desktop's opener, here a stand-in first on PATH
// that writes down what it was given.
struct TLinkRow {
    const char* Name;
    const char* Settings;
    std::pair<int, int> Point;
    std::string Opened; // empty: nothing may be opened
};

void PrintTo(const TLinkRow& r, std::ostream* os) {
    *os << r.Name;
}

class DialogLinkTest : public DialogE2ETest, public ::testing::WithParamInterface<TLinkRow> {};

TEST_P(DialogLinkTest, ClickOpensOnlyWebAndMailAddresses) {
    const TLinkRow& row = GetParam();
    const fs::path bin = Saver.Dir() / "bin", out = Saver.Dir() / "opened.txt";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << out.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    Saver.WriteSettings(std::string("[Set]\n") + row.Settings + "\n");
    auto dialog = Open({{"PATH", bin.string() + ":" + std::getenv("PATH")}});
    Click(row.Point.first, row.Point.second);
    if (row.Opened.empty()) {
        Settle();
        EXPECT_FALSE(fs::exists(out)) << ReadFile(out.string());
        // The opener does work: the maker's link reaches it.
        Click(110, 314);
        EXPECT_TRUE(WaitFor([&] { return fs::exists(out) && !ReadFile(out.string()).empty(); }));
        EXPECT_EQ(ReadFile(out.string()), std::string(dialog::MakerWebsite) + "\n");
    } else {
        EXPECT_TRUE(WaitFor([&] { return fs::exists(out) && !ReadFile(out.string()).empty(); }));
        EXPECT_EQ(ReadFile(out.string()), row.Opened + "\n");
    }
    ClickCancel();
    EXPECT_EQ(dialog->WaitExit(), 0);
}

const std::pair<int, int> WebsitePoint{412, 69}, AuthorPoint{412, 54}, MakerPoint{110, 314};

INSTANTIATE_TEST_SUITE_P(
    Rows, DialogLinkTest,
    ::testing::Values(TLinkRow{"Website", "Author=Ann\nWebsite=http://www.example.org/ann",
                               WebsitePoint, "http://www.example.org/ann"},
                      TLinkRow{"MailOnly", "Author=Ann\nScrEmail=ann@example.org", WebsitePoint,
                               "mailto:ann@example.org"},
                      TLinkRow{"AuthorIsTheMailLink",
                               "Author=Ann\nWebsite=https://example.org/\nScrEmail=ann@example.org",
                               AuthorPoint, "mailto:ann@example.org"},
                      TLinkRow{"Maker", "", MakerPoint, dialog::MakerWebsite},
                      TLinkRow{"FileAddressOpensNothing", "Author=Ann\nWebsite=file:///etc/passwd",
                               WebsitePoint, ""},
                      TLinkRow{"PathOpensNothing", "Author=Ann\nWebsite=/usr/bin/xterm",
                               WebsitePoint, ""},
                      TLinkRow{"OtherSchemeOpensNothing", "Author=Ann\nWebsite=smb://host/share",
                               WebsitePoint, ""}),
    [](const auto& test) { return std::string(test.param.Name); });

// Under a real window manager new windows need not get the keyboard; the dialog asks for it so
// that Enter still presses OK.
TEST_F(DialogE2ETest, EnterWorksUnderAWindowManager) {
    auto wm = StartWindowManager();
    if (!wm)
        GTEST_SKIP() << "openbox is not installed";
    Saver.WriteSettings("[Set]\nImageInterval=21\n");
    auto dialog = Open();
    EXPECT_TRUE(WaitFor([&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(X.Dpy(), &focus, &revert);
        return focus == Dialog;
    })) << "the dialog did not get the keyboard";
    X.XDo("key Return");
    ASSERT_EQ(dialog->WaitExit(), 0);
    EXPECT_EQ(Key("Set", "ImageInterval"), "21");
    EXPECT_EQ(Key("Set", "EffectSpeed"), "3");
}

// Borderless, and still listed by the desktop as the program's own window: the window manager
// takes it on as an ordinary window without a frame, for task bars to list, under the
// program's class and with its icon.
TEST_F(DialogE2ETest, ListedByTheDesktopUnderTheProgramsNameAndIcon) {
    auto wm = StartWindowManager();
    if (!wm)
        GTEST_SKIP() << "openbox is not installed";
    auto dialog = Open();
    EXPECT_TRUE(WaitFor([&] {
        std::vector<long> clients = Property(X.Root(), "_NET_CLIENT_LIST");
        return std::find(clients.begin(), clients.end(), long(Dialog)) != clients.end();
    })) << "the window manager does not list the dialog";
    EXPECT_TRUE(WaitFor([&] {
        return !Holds(Property(Dialog, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR");
    })) << "kept out of the task bar";
    EXPECT_EQ(Property(Dialog, "_NET_WM_WINDOW_TYPE"),
              std::vector<long>{long(XInternAtom(X.Dpy(), "_NET_WM_WINDOW_TYPE_NORMAL", False))});
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(X.Dpy(), Dialog, &a));
    EXPECT_FALSE(a.override_redirect);
    EXPECT_EQ(Property(Dialog, "_NET_FRAME_EXTENTS"), (std::vector<long>{0, 0, 0, 0}))
        << "the window manager framed it";
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(X.Dpy(), Dialog, &hint));
    EXPECT_STREQ(hint.res_name, "imagesaver");
    EXPECT_STRCASEEQ(hint.res_class, "imagesaver");
    XFree(hint.res_name);
    XFree(hint.res_class);
    // The icon: width, height, then ARGB pixels, a framed picture on a see-through ground.
    std::vector<long> icon = Property(Dialog, "_NET_WM_ICON");
    ASSERT_GE(icon.size(), 2u);
    const long w = icon[0], h = icon[1];
    EXPECT_GE(w, 32);
    EXPECT_EQ(w, h);
    ASSERT_EQ(long(icon.size()), 2 + w * h);
    auto alpha = [&](long x, long y) { return (icon[size_t(2 + y * w + x)] >> 24) & 0xFF; };
    EXPECT_EQ(alpha(0, 0), 0) << "the corner is not see-through";
    EXPECT_EQ(alpha(w / 2, h / 2), 0xFF) << "the middle is not opaque";
    ClickCancel();
    EXPECT_EQ(dialog->WaitExit(), 0);
}

// The desktop menu's settings entry (--settings) opens the dialog of the user's own saver, and
// OK writes that saver's settings file.
struct TEntryRow {
    const char* Name;
    const char* Watched;        // the saver watch.ini names: empty for no watch.ini
    bool Savers;                // the user has the savers Newer and Older (made a day before)
    const char* PicturesAnswer; // what xdg-user-dir PICTURES prints, "~" standing for HOME
    const char* Opened;         // the saver whose settings file OK writes
    const char* PicturesEntry;  // for a saver made on the spot: its folder, below HOME
};

void PrintTo(const TEntryRow& r, std::ostream* os) {
    *os << r.Name;
}

class SettingsEntryTest : public DialogE2ETest, public ::testing::WithParamInterface<TEntryRow> {};

TEST_P(SettingsEntryTest, OpensTheUsersOwnSaverWhoseOkWritesItsFile) {
    const TEntryRow& row = GetParam();
    const fs::path home = Saver.Dir() / "home", bin = Saver.Dir() / "bin";
    const fs::path savers = Saver.Dir() / "share" / "imagesaver" / "savers";
    fs::create_directories(home / "Fotos");
    fs::create_directories(bin);
    std::string answer = row.PicturesAnswer;
    if (answer.rfind('~', 0) == 0)
        answer = home.string() + answer.substr(1);
    std::ofstream(bin / "xdg-user-dir") << "#!/bin/sh\nprintf '%s\\n' '" << answer << "'\n";
    fs::permissions(bin / "xdg-user-dir", fs::perms::owner_all);
    std::map<std::string, std::string> env = {{"HOME", home.string()},
                                              {"XDG_DATA_HOME", (Saver.Dir() / "share").string()},
                                              {"PATH", bin.string() + ":" + std::getenv("PATH")}};

    if (row.Savers) {
        // Older is made last and sorts last, so only the time it was made tells them apart.
        for (const char* name : {"Newer", "Older"}) {
            auto runEnv = Saver.Env(X);
            runEnv.insert(env.begin(), env.end());
            TProcess make(
                {Saver.Program(), "--new-saver", name, "--pictures", (home / "Fotos").string()},
                runEnv);
            ASSERT_EQ(make.WaitExit(), 0) << name;
        }
        const time_t now = time(nullptr);
        for (auto [name, age] : {std::pair{"Newer", 3600}, {"Older", 86400}}) {
            const timespec times[2] = {{now - age, 0}, {now - age, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, (savers / name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        }
    }
    if (*row.Watched) {
        fs::create_directories(Saver.Dir() / "config" / "imagesaver");
        std::ofstream(Saver.Dir() / "config" / "imagesaver" / "watch.ini")
            << "[Watch]\nSaver=" << (savers / row.Watched).string() << "\n";
    }

    auto dialog = Open(env, {"--settings"});
    ClickOK();
    ASSERT_EQ(dialog->WaitExit(), 0);
    const std::string opened = (savers / row.Opened).string();
    EXPECT_NE(KeyOf(opened + ".002", "Set", "EffectSpeed"), "<none>") << "not saved";
    for (const auto& entry : fs::directory_iterator(savers)) {
        if (entry.path().extension() == ".002" && entry.path().string() != opened + ".002") {
            EXPECT_EQ(KeyOf(entry.path().string(), "Set", "EffectSpeed"), "<none>")
                << entry.path() << " was saved";
        }
    }
    EXPECT_FALSE(fs::exists(SettingsPath())) << "the installed program's own file was written";
    if (*row.PicturesEntry) {
        EXPECT_TRUE(fs::is_symlink(opened));
        const std::string folder = (home / row.PicturesEntry).string() + "/";
        EXPECT_EQ(KeyOf(opened + ".002", "Pictures", folder.c_str()), "1");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsEntryTest,
    ::testing::Values(
        TEntryRow{"TheWatchedSaver", "Older", true, "~/Fotos", "Older", ""},
        TEntryRow{"ElseTheNewest", "", true, "~/Fotos", "Newer", ""},
        TEntryRow{"AWatchedSaverThatIsGoneCountsAsNone", "Gone", true, "~/Fotos", "Newer", ""},
        TEntryRow{"ElseOneMadeFromThePicturesFolder", "", false, "~/Fotos", "Photos", "Fotos"},
        // xdg-user-dir answers the home folder for a folder never set; the saver then takes
        // ~/Pictures, which does not exist yet, for the pictures put there later.
        TEntryRow{"ElseOneMadeForPicturesToCome", "", false, "~", "Photos", "Pictures"}),
    [](const auto& test) { return std::string(test.param.Name); });

} // namespace
