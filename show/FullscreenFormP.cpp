// TFullscreenForm: the window of a show run and its exit rules.
#include "show/FullscreenFormP.h"

#include "platform/Random.h"
#include "platform/ui/Desktop.h"
#include "settings/SaverSetting.h"

namespace show {

using namespace platform::ui;

int32_t MouseMoveCount = 6;

TFullscreenForm::TFullscreenForm(TVerifyPassword verifyPassword, TShowMusic* music)
    : FVerifyPassword(std::move(verifyPassword)), FMusic(music) {
    BorderStyle = bsNone;
    WindowState = wsMaximized;
    Color = 0; // black
    Caption = "Screen Show";
    // A screen saver owns the keyboard and the mouse while it shows, on any desktop.
    GrabInput = true;
    MouseTimer.OnTimer = [this](TTimer*) { MouseTimerTimer(); };
    MouseTimer.SetInterval(2000);
    MouseTimer.SetEnabled(true);
    ApplicationEvents1.OnMessage = [this](TMsg& msg, bool& handled) {
        ApplicationEvents1Message(msg, handled);
    };
    FormCreate();
}

TFullscreenForm::~TFullscreenForm() {
    // The driver's control paints on this form: it goes first.
    Runner.reset();
}

void TFullscreenForm::FormCreate() {
    platform::Randomize();
    MouseMoveCount = 6;
}

void TFullscreenForm::FormShow() {
    // A form of this program has no taskbar entry of its own to hide.
    SetSaverRunning(false, !settings::SaverSetting.ShowCursor);
    if (!Runner)
        Runner = std::make_unique<TRunSkivoscreen>(this, false);
    else if (Runner->Viewer)
        Runner->Viewer->StartTransition();
    StartMusic();
    if (Runner->Viewer)
        Runner->Viewer->Refresh();
}

void TFullscreenForm::StartMusic() {
    const settings::TSaverSetting& s = settings::SaverSetting;
    if (!s.PlayMusic || !s.MusicList || s.MusicList->empty() || !FMusic)
        return;
    try {
        FMusic->StopMusic();
        FMusic->SetMusicList(*s.MusicList, s.RandomMusic, s.LoopMusic);
        FMusic->PlayMusicFile("");
    } catch (...) {
        // Music that fails falls silent; the show goes on.
    }
}

void TFullscreenForm::FormClose() {
    if (FMusic) {
        try {
            FMusic->ClearMusicList();
            FMusic->StopMusic();
        } catch (...) {
        }
    }
    if (Runner) {
        if (Runner->Viewer)
            Runner->Viewer->StopTransition();
        Runner->ShowTimer.SetEnabled(false);
    }
    SetSaverRunning(true, true);
}

void TFullscreenForm::RequestClose() {
    bool mayClose = true;
    if (FVerifyPassword)
        mayClose = FVerifyPassword(Handle(), true);
    if (mayClose)
        Close();
    MouseMoveCount = 6;
}

void TFullscreenForm::MouseTimerTimer() {
    MouseMoveCount = 6;
}

void TFullscreenForm::SetSaverRunning(bool ending, bool cursorFlag) {
    SetScreenSaverRunning(!ending);
    if (cursorFlag)
        ShowCursor(ending);
}

void TFullscreenForm::ApplicationEvents1Message(TMsg& msg, bool& handled) {
    if (!Visible())
        return;
    const settings::TSaverSetting& s = settings::SaverSetting;
    bool mouseEnds = !s.ShowCursor && !s.OnlyEscKeyExit;
    switch (msg.Message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // The key itself is still dispatched afterwards.
        if (s.OnlyEscKeyExit) {
            if (msg.WParam == VK_ESCAPE)
                RequestClose();
        } else if (s.ShowCursor || s.KeyboardPress) {
            RequestClose();
        }
        break;
    case WM_SYSCOMMAND:
        if (msg.WParam == SC_SCREENSAVE)
            handled = true;
        break;
    case WM_MOUSEMOVE:
        if (s.MouseMove && mouseEnds) {
            if (MouseMoveCount > 0)
                --MouseMoveCount;
            else
                RequestClose();
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (s.MousePress && mouseEnds) {
            RequestClose();
            handled = true;
        }
        break;
    default:
        break;
    }
}

} // namespace show
