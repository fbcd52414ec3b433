// The window layer's translations and desktop queries, and the password services on top.
#include <gtest/gtest.h>

#include "app/LongOptions.h"
#include "app/Password.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Messages.h"

#include <FL/Enumerations.H>

#include <filesystem>
#include <fstream>
#include <sstream>

// Last: the X headers' macros (None, Bool, ...) clash with names above.
#include "support/XTestSupport.h"

#include <X11/Xatom.h>

namespace {

using namespace platform::ui;
namespace fs = std::filesystem;

// Each row pairs a toolkit event with the Windows message and key code TranslateInput must
// produce. Letters come out upper case, matching Windows virtual-key codes for letters. Function
// and keypad keys are offsets into their ranges, so FL_F + 5 becomes VK_F1 + 4 and FL_KP + '3'
// becomes VK_NUMPAD0 + 3.
TEST(MessageTranslationTest, ToolkitInputBecomesWindowsMessages) {
    struct TRow {
        const char* Name;
        TInputEvent In;
        uint32_t Message;
        uintptr_t WParam;
    };
    // An Alt modifier (the fourth event field) or the Alt key itself turns a key down into
    // WM_SYSKEYDOWN. Either Shift gives VK_SHIFT, move and drag both give WM_MOUSEMOVE, and every
    // mouse row expects WParam 0.
    const TRow rows[] = {
        {"letter", {FL_KEYDOWN, 'a'}, WM_KEYDOWN, 'A'},
        {"digit", {FL_KEYDOWN, '7'}, WM_KEYDOWN, '7'},
        {"escape", {FL_KEYDOWN, FL_Escape}, WM_KEYDOWN, VK_ESCAPE},
        {"alt+escape", {FL_KEYDOWN, FL_Escape, 0, true}, WM_SYSKEYDOWN, VK_ESCAPE},
        {"alt itself", {FL_KEYDOWN, FL_Alt_L}, WM_SYSKEYDOWN, VK_MENU},
        {"key up", {FL_KEYUP, 'q'}, WM_KEYUP, 'Q'},
        {"F5", {FL_KEYDOWN, FL_F + 5}, WM_KEYDOWN, VK_F1 + 4},
        {"keypad 3", {FL_KEYDOWN, FL_KP + '3'}, WM_KEYDOWN, VK_NUMPAD0 + 3},
        {"enter", {FL_KEYDOWN, FL_Enter}, WM_KEYDOWN, VK_RETURN},
        {"left arrow", {FL_KEYDOWN, FL_Left}, WM_KEYDOWN, VK_LEFT},
        {"shift", {FL_KEYDOWN, FL_Shift_R}, WM_KEYDOWN, VK_SHIFT},
        {"move", {FL_MOVE}, WM_MOUSEMOVE, 0},
        {"drag", {FL_DRAG}, WM_MOUSEMOVE, 0},
        {"left", {FL_PUSH, 0, FL_LEFT_MOUSE}, WM_LBUTTONDOWN, 0},
        {"middle", {FL_PUSH, 0, FL_MIDDLE_MOUSE}, WM_MBUTTONDOWN, 0},
        {"right", {FL_PUSH, 0, FL_RIGHT_MOUSE}, WM_RBUTTONDOWN, 0},
        {"right up", {FL_RELEASE, 0, FL_RIGHT_MOUSE}, WM_RBUTTONUP, 0},
    };
    for (const TRow& r : rows) {
        TMsg msg;
        ASSERT_TRUE(TranslateInput(r.In, msg)) << r.Name;
        EXPECT_EQ(msg.Message, r.Message) << r.Name;
        EXPECT_EQ(msg.WParam, r.WParam) << r.Name;
    }
    // LParam packs the pointer position with y in the high 16 bits and x in the low 16, so x 300,
    // y 200 gives 200 * 65536 + 300 = 13107500.
    TMsg msg;
    TInputEvent at{FL_PUSH, 0, FL_LEFT_MOUSE, false, 300, 200};
    ASSERT_TRUE(TranslateInput(at, msg));
    EXPECT_EQ(msg.LParam, (200 << 16) | 300);
    // Events with no Windows counterpart make TranslateInput return false, as does any button
    // other than left, middle or right.
    for (int event : {FL_ENTER, FL_FOCUS, FL_CLOSE, FL_SHOW})
        EXPECT_FALSE(TranslateInput({event}, msg)) << event;
    EXPECT_FALSE(TranslateInput({FL_PUSH, 0, 4}, msg)) << "no Windows message for button 4";
}

// The display count works like the Windows ShowCursor: each call adds or subtracts one and returns
// the new count, and the cursor shows only while the count is zero or more. The listener hears
// only crossings of that line: 0 to -1 reports false and -1 to 0 reports true, while -1 to -2 and
// 0 to 1 report nothing.
TEST(CursorCountTest, CountsLikeWindowsAndReportsOnlyChangesOfVisibility) {
    std::vector<bool> changes;
    SetCursorVisibilityListener([&](bool visible) { changes.push_back(visible); });
    int start = CursorDisplayCount();
    // The count must start at zero, so an earlier test that left it moved would fail here rather
    // than skew the sequence below.
    ASSERT_EQ(start, 0);
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(ShowCursor(false), -2);
    EXPECT_EQ(ShowCursor(true), -1);
    EXPECT_FALSE(CursorVisible());
    EXPECT_EQ(ShowCursor(true), 0);
    EXPECT_EQ(ShowCursor(true), 1);
    EXPECT_TRUE(CursorVisible());
    // Going from 1 to 0 keeps the cursor visible, so no third change is reported, and the count is
    // back where it started.
    ShowCursor(false);
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    // The listener captures the local vector, so it is dropped before that vector goes out of
    // scope.
    SetCursorVisibilityListener(nullptr);
}

// Each test gets its own config folder named by process id, and XDG_CONFIG_HOME points at it, so
// Registry writes where the password code is expected to look. Changes records every visibility
// report.
class PasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("imagesaver-password-" + std::to_string(getpid()));
        fs::create_directories(Dir / "imagesaver");
        setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
        SetCursorVisibilityListener([this](bool visible) { Changes.push_back(visible); });
        // Hidden, as during a show, so each show and hide call flips the visibility.
        ShowCursor(false);
    }
    // TearDown undoes SetUp in reverse: showing the cursor returns the count from -1 to 0, and the
    // listener is cleared before Changes is destroyed.
    void TearDown() override {
        ShowCursor(true);
        SetCursorVisibilityListener(nullptr);
        fs::remove_all(Dir);
    }
    // The temporary ofstream truncates the file and closes at the end of the statement, so the
    // next read sees only this text.
    void Registry(const std::string& text) {
        std::ofstream(Dir / "imagesaver" / "registry.ini") << text;
    }
    fs::path Dir;
    std::vector<bool> Changes;
};

// Without a password library, VerifyPassword must return true for every row. The cursor is shown
// and hidden again (true, then false) only when ScreenSaveUsePassword is a nonzero dword and
// Toggle is set. A missing key, a missing value, zero or a non-dword value leaves the cursor
// alone. Every row ends back at -1.
TEST_F(PasswordTest, WithoutAPasswordLibraryEveryCaseLetsTheShowClose) {
    struct TRow {
        const char* Name;
        std::string Registry;
        bool Toggle;
        std::vector<bool> Changes; // cursor visibility changes seen
    };
    const TRow rows[] = {
        {"no key", "[Software]\nx=1\n", true, {}},
        {"no value", "[Control Panel\\desktop]\nOther=dword:00000001\n", true, {}},
        {"value 0", "[Control Panel\\desktop]\nScreenSaveUsePassword=dword:00000000\n", true, {}},
        {"not a dword", "[Control Panel\\desktop]\nScreenSaveUsePassword=1\n", true, {}},
        {"in use",
         "[Control Panel\\desktop]\nScreenSaveUsePassword=dword:00000001\n",
         true,
         {true, false}},
        {"in use, cursor left alone",
         "[Control Panel\\desktop]\nScreenSaveUsePassword=dword:00000001\n",
         false,
         {}},
    };
    for (const TRow& r : rows) {
        Registry(r.Registry);
        // Cleared per row, so each row checks only the changes its own call made.
        Changes.clear();
        EXPECT_TRUE(app::VerifyPassword(0x1234, r.Toggle)) << r.Name;
        EXPECT_EQ(Changes, r.Changes) << r.Name;
        EXPECT_EQ(CursorDisplayCount(), -1) << r.Name;
    }
    EXPECT_EQ(app::ChangePassword(0x1234), -1);
}

// ScrambleCommand needs exactly an input and an output path. A wrong count, a missing input, a
// folder as input, or an output in a folder that does not exist each return 2 with one line on
// stderr whose only newline ends it. The last row returns 0 and writes nothing there.
TEST(ScrambleCommandTest, WritesTheScrambledFileOrOneLineAndExitCode2) {
    fs::path dir = fs::temp_directory_path() / ("imagesaver-scramble-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "in.jpg", std::ios::binary) << std::string("\x00\x01\xA5\xFF", 4);
    std::stringstream err;
    // The old buffer is kept and put back after the loop, so later tests write to the real stderr.
    auto* old = std::cerr.rdbuf(err.rdbuf());
    struct TRow {
        std::vector<std::string> Args;
        int Code;
    };
    const TRow rows[] = {
        {{}, 2},
        {{(dir / "in.jpg").string()}, 2},
        {{(dir / "in.jpg").string(), (dir / "o").string(), "extra"}, 2},
        {{(dir / "missing.jpg").string(), (dir / "o").string()}, 2},
        {{dir.string(), (dir / "o").string()}, 2},
        {{(dir / "in.jpg").string(), (dir / "no" / "dir" / "o").string()}, 2},
        {{(dir / "in.jpg").string(), (dir / "out.jpg").string()}, 0},
    };
    for (const TRow& r : rows) {
        err.str("");
        EXPECT_EQ(app::ScrambleCommand(r.Args), r.Code) << r.Args.size();
        std::string text = err.str();
        if (r.Code == 0)
            EXPECT_EQ(text, "");
        else
            EXPECT_TRUE(!text.empty() && text.find('\n') == text.size() - 1) << text;
    }
    std::cerr.rdbuf(old);
    // The output must equal the recorded bytes exactly, so any change to the scrambling shows up
    // here.
    std::ifstream out(dir / "out.jpg", std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(out), {});
    EXPECT_EQ(bytes, std::string("\xA5\xA4\x00\x5A", 4));
    // Nothing half written is left beside the outputs.
    int files = 0;
    // Only in.jpg and out.jpg may remain; no failed row may leave an "o" file or any partial
    // output.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 2);
    fs::remove_all(dir);
}

// All DesktopTest cases share one X server, so each test destroys its windows, removes its
// properties and syncs before returning.
class DesktopTest : public ::testing::Test {
protected:
    xtest::TXvfb& X = xtest::SharedServer();
};

// The rect is left, top, right, bottom in screen coordinates: a window at (30, 40), 200 wide and
// 100 high, gives {30, 40, 230, 140}. Ids that name no window, such as 12345 or 0, return false.
TEST_F(DesktopTest, ForeignWindowRectIsItsPlaceOnTheScreen) {
    Window w = X.MakeWindow(30, 40, 200, 100);
    gfx::Rect r;
    ASSERT_TRUE(GetForeignWindowRect(uint32_t(w), r));
    EXPECT_EQ(r, (gfx::Rect{30, 40, 230, 140}));
    EXPECT_FALSE(GetForeignWindowRect(12345, r));
    EXPECT_FALSE(GetForeignWindowRect(0, r));
    XDestroyWindow(X.Dpy(), w);
    XSync(X.Dpy(), False);
}

TEST_F(DesktopTest, ForegroundWindowIsReadFromAndAskedOfTheWindowManager) {
    // With no window manager, the root has no _NET_ACTIVE_WINDOW property. The test then sets the
    // property itself, and syncs so the server holds it before it is read back.
    EXPECT_EQ(GetForegroundWindow(), 0u) << "no window manager, no foreground window";
    Window w = X.MakeWindow(0, 0, 50, 50);
    Atom active = XInternAtom(X.Dpy(), "_NET_ACTIVE_WINDOW", False);
    unsigned long value = w;
    XChangeProperty(X.Dpy(), X.Root(), active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
    XSync(X.Dpy(), False);
    EXPECT_EQ(GetForegroundWindow(), uint32_t(w));

    // Giving it back is a request to the window manager, which listens on the root window.
    XSelectInput(X.Dpy(), X.Root(), SubstructureNotifyMask);
    XSync(X.Dpy(), False);
    SetForegroundWindow(uint32_t(w));
    SetForegroundWindow(12345); // gone: nothing is sent
    bool asked = false;
    // Each poll drains every pending event and only counts an active-window client message naming
    // w, so a message for any other window cannot satisfy the wait.
    xtest::WaitFor([&] {
        while (XPending(X.Dpy())) {
            XEvent e;
            XNextEvent(X.Dpy(), &e);
            if (e.type == ClientMessage && e.xclient.message_type == active)
                asked = asked || e.xclient.window == w;
        }
        return asked;
    });
    EXPECT_TRUE(asked);
    // The root selection and the property are undone so the shared server is as the next test
    // expects.
    XSelectInput(X.Dpy(), X.Root(), NoEventMask);
    XDeleteProperty(X.Dpy(), X.Root(), active);
    XDestroyWindow(X.Dpy(), w);
    XSync(X.Dpy(), False);
}

} // namespace
