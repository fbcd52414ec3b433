// TFullscreenForm: the window of a show run and its exit rules.
#include "show/FullscreenFormP.h"

#include "base/Trace.h"
#include "platform/Random.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/DisplayProfile.h"
#include "platform/ui/Monitors.h"
#include "settings/ExtraSettings.h"
#include "settings/MediaLists.h"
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
    CoverAllMonitors = true;
    MouseTimer.OnTimer = [this](TTimer*) { MouseTimerTimer(); };
    MouseTimer.SetInterval(2000);
    MouseTimer.SetEnabled(true);
    ApplicationEvents1.OnMessage = [this](TMsg& msg, bool& handled) {
        ApplicationEvents1Message(msg, handled);
    };
    FormCreate();
}

TFullscreenForm::~TFullscreenForm() {
    // The drivers' controls paint on this form: they go first.
    MonitorRunners.clear();
    Runner.reset();
}

void TFullscreenForm::FormCreate() {
    platform::Randomize();
    MouseMoveCount = 6;
}

void TFullscreenForm::FormShow() {
    // A form of this program has no taskbar entry of its own to hide.
    SetSaverRunning(false, !settings::SaverSetting.ShowCursor);
    if (!Runner) {
        Runner = std::make_unique<TRunSkivoscreen>(this, false);
        CreateMonitorShows();
        for (TRunSkivoscreen* r : Runners())
            r->PrepareFirstPicture();
    } else {
        for (TRunSkivoscreen* r : Runners())
            if (r->Viewer)
                r->Viewer->StartTransition();
    }
    StartMusic();
    for (TRunSkivoscreen* r : Runners())
        if (r->Viewer)
            r->Viewer->Refresh();
}

std::vector<TRunSkivoscreen*> TFullscreenForm::Runners() const {
    std::vector<TRunSkivoscreen*> all;
    if (Runner)
        all.push_back(Runner.get());
    for (const auto& r : MonitorRunners)
        all.push_back(r.get());
    return all;
}

void TFullscreenForm::CreateMonitorShows() {
    if (settings::ExtraSetting.SpanMonitors)
        return;
    std::vector<gfx::Rect> monitors = MonitorRects();
    if (monitors.size() < 2)
        return;
    // The window covers every monitor; each show takes its monitor's part of it, so every
    // picture is fitted to one monitor and none is cut by the seam between two.
    gfx::Rect all = MonitorsBounds(monitors);
    Runner->PlaceOn(monitors[0].Offset(-all.Left, -all.Top));
    for (size_t i = 1; i < monitors.size(); ++i) {
        auto runner = std::make_unique<TRunSkivoscreen>(this, false);
        runner->PlaceOn(monitors[i].Offset(-all.Left, -all.Top));
        // Each monitor may have a profile of its own.
        if (runner->Viewer)
            runner->Viewer->LoadOptions.DisplayProfile = DisplayColorProfile(monitors[i]);
        // In list order each monitor starts one picture further on, so neighbours differ.
        runner->SequenceIndex = int32_t(i) - 1;
        MonitorRunners.push_back(std::move(runner));
    }
    // At random, each monitor passes over the pictures the others show.
    ShareShownPictures(Runners());
}

void StartShowMusic(TShowMusic* music) {
    const settings::TSaverSetting& s = settings::SaverSetting;
    if (!s.PlayMusic || !s.MusicList || s.MusicList->empty() || !music)
        return;
    try {
        // Read now rather than with the settings, so music put in a folder since the saver
        // started plays too.
        settings::TStringList files = settings::MusicFiles();
        if (files.empty())
            return;
        music->StopMusic();
        music->SetMusicList(files, s.RandomMusic, s.LoopMusic);
        music->PlayMusicFile("");
    } catch (...) {
        base::TraceSwallowed("music start");
        // Music that fails falls silent; the show goes on.
    }
}

void StopShowMusic(TShowMusic* music) {
    if (!music)
        return;
    try {
        music->ClearMusicList();
        music->StopMusic();
    } catch (...) {
        base::TraceSwallowed("music stop");
    }
}

void TFullscreenForm::StartMusic() {
    StartShowMusic(FMusic);
}

void TFullscreenForm::FormClose() {
    StopShowMusic(FMusic);
    for (TRunSkivoscreen* r : Runners()) {
        if (r->Viewer)
            r->Viewer->StopTransition();
        r->ShowTimer.SetEnabled(false);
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
