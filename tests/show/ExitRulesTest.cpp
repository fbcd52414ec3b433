// The show window's exit rules, fed messages through the application's filter as the loop
// does, with the window really shown on a private X server.
#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "platform/ui/Desktop.h"
#include "settings/SaverSetting.h"
#include "show/FullscreenFormP.h"

// Last: the X headers' macros (None, Bool, ...) clash with names above.
#include "support/XTestSupport.h"

namespace {

using namespace platform::ui;

// Fields are in the order the brace lists below fill them: MouseMove, MousePress, KeyboardPress,
// ShowCursor, OnlyEscKeyExit. The defaults allow exits by click and key, but not by moving the
// mouse.
struct TExitSettings {
    bool MouseMove = false, MousePress = true, KeyboardPress = true, ShowCursor = false,
         OnlyEscKeyExit = false;
};

class ExitRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        xtest::SharedServer();
        // Resetting the global settings each time keeps one test's exit flags and pictures from
        // reaching the next, since Open hands the rules over only through this shared object.
        settings::SaverSetting = settings::TSaverSetting{};
        // A fresh, empty picture list; a test that needs a running show pushes its own path onto
        // it.
        settings::SaverSetting.PictureList = std::make_shared<settings::TStringList>();
    }

    // Shows a show window whose password check counts the attempts and answers as told.
    void Open(const TExitSettings& e) {
        settings::TSaverSetting& s = settings::SaverSetting;
        s.MouseMove = e.MouseMove;
        s.MousePress = e.MousePress;
        s.KeyboardPress = e.KeyboardPress;
        s.ShowCursor = e.ShowCursor;
        s.OnlyEscKeyExit = e.OnlyEscKeyExit;
        // The callback reads Form when it runs, not when it is made, so it may only be called
        // after make_unique has returned. Each call counts one close attempt and answers with
        // PasswordAnswer, which is false unless a test sets it.
        Form = std::make_unique<show::TFullscreenForm>([this](uint32_t owner, bool toggle) {
            ++Attempts;
            EXPECT_EQ(owner, Form->Handle());
            EXPECT_TRUE(toggle);
            return PasswordAnswer;
        });
        Form->Show();
        ASSERT_TRUE(Form->Visible());
    }

    // Form is null here after a test that reset it itself. Close runs before the reset, while the
    // object still exists.
    void TearDown() override {
        if (Form)
            Form->Close();
        Form.reset();
    }

    // The message through the filter; true when it was marked handled.
    static bool Send(uint32_t message, uintptr_t wParam = 0) {
        TMsg msg{message, wParam, 0};
        return TApplication::FilterMessage(msg);
    }

    std::unique_ptr<show::TFullscreenForm> Form;
    int Attempts = 0;
    bool PasswordAnswer = false;
};

struct TExitRow {
    const char* Name;
    TExitSettings Settings;
    uint32_t Message;
    uintptr_t WParam;
    bool Attempt; // a close attempt (password asked)
    bool Handled; // kept from the window
};

// gtest calls this to print a row in failure output, so a failing row shows its name rather than
// raw bytes.
void PrintTo(const TExitRow& r, std::ostream* os) {
    *os << r.Name;
}

class ExitTableTest : public ExitRulesTest, public ::testing::WithParamInterface<TExitRow> {};

TEST_P(ExitTableTest, MessageMakesACloseAttemptOnlyWhereTheRulesSay) {
    const TExitRow& r = GetParam();
    Open(r.Settings);
    // Whether the filter kept the message is checked apart from the attempt count. In the Defaults
    // rows, keys make an attempt yet pass on, while left and right clicks make one and are kept.
    // PasswordAnswer stays false, so the window stays shown.
    EXPECT_EQ(Send(r.Message, r.WParam), r.Handled);
    EXPECT_EQ(Attempts, r.Attempt ? 1 : 0);
    EXPECT_TRUE(Form->Visible()) << "a refused password keeps the show";
}

const TExitSettings Defaults;
// With OnlyEscKeyExit set, the rows expect Escape, plain or with Alt, to be the only exit, even
// though clicks and keys are switched on.
const TExitSettings EscOnly{true, true, true, false, true};
// KeyboardPress is off here, yet the rows expect a key to still make an attempt and clicks to make
// none.
const TExitSettings Cursor{true, true, false, true, false};
const TExitSettings NoKeys{false, true, false, false, false};
const TExitSettings NoClicks{false, false, true, false, false};

INSTANTIATE_TEST_SUITE_P(
    Rows, ExitTableTest,
    ::testing::Values(
        TExitRow{"DefaultsKey", Defaults, WM_KEYDOWN, 'A', true, false},
        TExitRow{"DefaultsEscape", Defaults, WM_KEYDOWN, VK_ESCAPE, true, false},
        TExitRow{"DefaultsAltKey", Defaults, WM_SYSKEYDOWN, 'A', true, false},
        TExitRow{"DefaultsMove", Defaults, WM_MOUSEMOVE, 0, false, false},
        TExitRow{"DefaultsLeft", Defaults, WM_LBUTTONDOWN, 0, true, true},
        TExitRow{"DefaultsRight", Defaults, WM_RBUTTONDOWN, 0, true, true},
        TExitRow{"DefaultsMiddle", Defaults, WM_MBUTTONDOWN, 0, false, false},
        TExitRow{"DefaultsKeyUp", Defaults, WM_KEYUP, 'A', false, false},
        TExitRow{"ScreenSaveCommandKept", Defaults, WM_SYSCOMMAND, SC_SCREENSAVE, false, true},
        TExitRow{"OtherCommandPasses", Defaults, WM_SYSCOMMAND, 0xF020, false, false},
        TExitRow{"EscOnlyKey", EscOnly, WM_KEYDOWN, 'A', false, false},
        TExitRow{"EscOnlyEscape", EscOnly, WM_KEYDOWN, VK_ESCAPE, true, false},
        TExitRow{"EscOnlyAltEscape", EscOnly, WM_SYSKEYDOWN, VK_ESCAPE, true, false},
        TExitRow{"EscOnlyLeft", EscOnly, WM_LBUTTONDOWN, 0, false, false},
        TExitRow{"CursorKeyWithoutKeyboardPress", Cursor, WM_KEYDOWN, 'A', true, false},
        TExitRow{"CursorLeft", Cursor, WM_LBUTTONDOWN, 0, false, false},
        TExitRow{"CursorRight", Cursor, WM_RBUTTONDOWN, 0, false, false},
        TExitRow{"NoKeysKey", NoKeys, WM_KEYDOWN, 'A', false, false},
        TExitRow{"NoKeysEscape", NoKeys, WM_KEYDOWN, VK_ESCAPE, false, false},
        TExitRow{"NoClicksLeft", NoClicks, WM_LBUTTONDOWN, 0, false, false}),
    [](const auto& test) { return std::string(test.param.Name); });

TEST_F(ExitRulesTest, SeventhMoveSinceTheLastResetMakesTheAttempt) {
    Open({true, true, true, false, false});
    auto moves = [&](int n) {
        for (int i = 0; i < n; ++i)
            Send(WM_MOUSEMOVE);
    };
    moves(6);
    EXPECT_EQ(Attempts, 0);
    moves(1);
    EXPECT_EQ(Attempts, 1);
    // The refused password starts the count again.
    moves(6);
    EXPECT_EQ(Attempts, 1);
    moves(1);
    EXPECT_EQ(Attempts, 2);
    // So does the two-second timer.
    moves(5);
    // Calling the handler directly does what two seconds would. After 5 moves and this reset, 6
    // more make no attempt and the seventh does, so the count restarted at zero.
    Form->MouseTimerTimer();
    moves(6);
    EXPECT_EQ(Attempts, 2);
    moves(1);
    EXPECT_EQ(Attempts, 3);
    EXPECT_EQ(Form->MouseTimer.Interval(), 2000u);
    EXPECT_TRUE(Form->MouseTimer.Enabled());
}

TEST_F(ExitRulesTest, AcceptedPasswordClosesAndLaterMessagesDoNothing) {
    PasswordAnswer = true;
    Open(Defaults);
    EXPECT_TRUE(Send(WM_LBUTTONDOWN));
    EXPECT_EQ(Attempts, 1);
    EXPECT_FALSE(Form->Visible());
    EXPECT_FALSE(Send(WM_RBUTTONDOWN)) << "a closed form filters nothing";
    EXPECT_EQ(Attempts, 1);
}

TEST_F(ExitRulesTest, CursorHiddenWhileShownAndOneShowCallOnClose) {
    for (bool showCursor : {false, true}) {
        // The expectations below are relative to the count this pass starts from.
        int before = CursorDisplayCount();
        PasswordAnswer = true;
        TExitSettings e;
        e.ShowCursor = showCursor;
        Open(e);
        // With ShowCursor off, opening hides the cursor once; with it on, the count is unchanged.
        EXPECT_EQ(CursorDisplayCount(), before - (showCursor ? 0 : 1));
        Form->RequestClose();
        EXPECT_FALSE(Form->Visible());
        // Closing always shows once, also when the cursor was never hidden.
        EXPECT_EQ(CursorDisplayCount(), before + (showCursor ? 1 : 0));
        Form.reset();
        // Hiding until the count is back at its start undoes the extra show from closing, so the
        // next pass begins from the same count.
        while (CursorDisplayCount() > before)
            ShowCursor(false);
    }
}

TEST_F(ExitRulesTest, ShowStopsItsTimerOnClose) {
    // A path that does not exist still has to give this test a Runner with a running ShowTimer.
    settings::SaverSetting.PictureList->push_back("/no/such.jpg");
    PasswordAnswer = true;
    Open(Defaults);
    ASSERT_TRUE(Form->Runner);
    EXPECT_TRUE(Form->Runner->ShowTimer.Enabled());
    // The password is accepted, and the close must then stop the runner's timer.
    Form->RequestClose();
    EXPECT_FALSE(Form->Runner->ShowTimer.Enabled());
}

} // namespace
