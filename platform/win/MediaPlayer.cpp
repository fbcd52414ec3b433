#include "platform/MediaPlayer.h"

#include "platform/MainThread.h"
#include "platform/win/WinText.h"

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace platform {

// The media control interface reports the end of a play with notification as a message to a
// window. Ours is a message-only window on a thread of its own, so the report does not depend
// on who pumps the main thread's Windows messages; the thread hands each report to the main
// thread through the main-thread queue, as the Linux side does with the mixer's hook.
//
// A device that has no sound output to play on (Windows or Wine without a sound device) reports
// a play finished or failed at once; a music list would then start one file after the other
// without pause. A play that ends by itself is therefore reported no sooner than the file's
// length after it started, as the Linux side's silent output keeps real time; a play cut short
// is reported at once.
struct TMediaPlayer::TState {
    TMediaPlayer* Owner = nullptr; // under Lock; null once the player is gone
    MCIDEVICEID Device = 0;        // main thread only
    bool Milliseconds = false;     // main thread only: the device measures time in ms
    bool Armed = false;            // under Lock: a play whose completion is still to be reported
    UINT_PTR PlayId = 0;           // under Lock: the current play, never 0 once one started
    ULONGLONG Due = 0;             // under Lock: the tick count at which that play ends
};

namespace {

constexpr UINT FlushMessage = WM_APP + 1;

// A play that ended early, waiting on a timer (named by the play's id) for its due time.
struct TEarlyEnd {
    std::weak_ptr<TMediaPlayer::TState> State;
    TMPNotifyValues Value;
};

// What the notification thread shares, never freed: the detached thread may still run while
// the process's static objects are destroyed.
struct TShared {
    std::mutex Lock;
    std::condition_variable Flushed;
    std::map<MCIDEVICEID, std::shared_ptr<TMediaPlayer::TState>> Devices; // the open devices
    std::map<UINT_PTR, TEarlyEnd> Early;
};
TShared& Shared = *new TShared;
std::mutex& Lock = Shared.Lock;
std::condition_variable& Flushed = Shared.Flushed;
auto& Devices = Shared.Devices;
auto& Early = Shared.Early;

HWND NotifyWindow = nullptr; // main thread only
uint64_t FlushAsked = 0, FlushDone = 0;
UINT_PTR LastPlayId = 0;

// Hands one completion to the main thread. Called with Lock held, on an armed state:
// disarming it here is what makes the report happen once per play.
void ReportCompletion(const std::shared_ptr<TMediaPlayer::TState>& state, TMPNotifyValues value) {
    state->Armed = false;
    Flushed.notify_all();
    Queue([state, value] {
        TMediaPlayer* owner;
        {
            std::lock_guard lock(Lock);
            owner = state->Owner;
        }
        if (owner)
            owner->ReportNotify(value);
    });
}

TMPNotifyValues ValueOf(WPARAM flags) {
    switch (flags) {
    case MCI_NOTIFY_SUCCESSFUL:
        return TMPNotifyValues::nvSuccessful;
    case MCI_NOTIFY_SUPERSEDED:
        return TMPNotifyValues::nvSuperseded;
    case MCI_NOTIFY_ABORTED:
        return TMPNotifyValues::nvAborted;
    default:
        return TMPNotifyValues::nvFailure;
    }
}

LRESULT CALLBACK NotifyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case MM_MCINOTIFY: {
        std::lock_guard lock(Lock);
        auto it = Devices.find(MCIDEVICEID(lParam));
        if (it == Devices.end() || !it->second->Armed)
            return 0;
        const std::shared_ptr<TMediaPlayer::TState>& state = it->second;
        TMPNotifyValues value = ValueOf(wParam);
        bool byItself =
            value == TMPNotifyValues::nvSuccessful || value == TMPNotifyValues::nvFailure;
        ULONGLONG now = GetTickCount64();
        if (byItself && now < state->Due &&
            SetTimer(hwnd, state->PlayId, UINT(state->Due - now), nullptr)) {
            Early[state->PlayId] = {state, value};
            return 0;
        }
        ReportCompletion(state, value);
        return 0;
    }
    case WM_TIMER: {
        KillTimer(hwnd, wParam);
        std::lock_guard lock(Lock);
        auto it = Early.find(wParam);
        if (it == Early.end())
            return 0;
        std::shared_ptr<TMediaPlayer::TState> state = it->second.State.lock();
        TMPNotifyValues value = it->second.Value;
        Early.erase(it);
        // A play stopped or followed by another meanwhile was reported then.
        if (state && state->Armed && state->PlayId == wParam)
            ReportCompletion(state, value);
        return 0;
    }
    case FlushMessage: {
        std::lock_guard lock(Lock);
        FlushDone = std::max<uint64_t>(FlushDone, uint64_t(wParam));
        Flushed.notify_all();
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The window, or null and the reason.
struct TWindowMade {
    HWND Window = nullptr;
    DWORD Error = 0;
};

void NotifyLoop(std::promise<TWindowMade>* ready) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = NotifyProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ImagesaverMediaNotify";
    RegisterClassW(&wc); // fails harmlessly when a second thread registers it again
    // The first window of a process waits for the desktop, which Wine starts on demand and
    // which can be late on a busy machine: a few more tries before giving up.
    TWindowMade made;
    for (int attempt = 0; attempt < 5 && !made.Window; ++attempt) {
        if (attempt > 0)
            Sleep(200);
        made.Window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, wc.hInstance, nullptr);
        made.Error = made.Window ? 0 : GetLastError();
    }
    HWND hwnd = made.Window;
    ready->set_value(made);
    if (!hwnd)
        return;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Starts the notification thread once; throws when it or its window cannot be made. The thread
// is detached: it only waits for messages, and the process's end takes it along.
void EnsureNotifyWindow() {
    if (NotifyWindow)
        return;
    std::promise<TWindowMade> ready;
    std::future<TWindowMade> made = ready.get_future();
    std::thread(NotifyLoop, &ready).detach();
    TWindowMade result = made.get();
    if (!result.Window)
        throw std::runtime_error("No window for media notifications: " +
                                 win::ErrorText(result.Error));
    NotifyWindow = result.Window;
}

// Waits until the notification thread has handled every message posted to it before now, so
// a completion the device posted while it stopped has been seen.
void FlushNotifications() {
    if (!NotifyWindow)
        return;
    std::unique_lock lock(Lock);
    uint64_t ticket = ++FlushAsked;
    if (!PostMessageW(NotifyWindow, FlushMessage, WPARAM(ticket), 0))
        return;
    Flushed.wait_for(lock, std::chrono::seconds(2), [&] { return FlushDone >= ticket; });
}

bool DevicePlaying(MCIDEVICEID device) {
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_MODE;
    return mciSendCommandW(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                           reinterpret_cast<DWORD_PTR>(&status)) == 0 &&
           (status.dwReturn == MCI_MODE_PLAY || status.dwReturn == MCI_MODE_PAUSE);
}

// Stops the device and waits for its own report of the play it cut short, which it may post a
// moment after the stop returns; a report that came later still would be taken for the next
// play's. A device that was not playing has none to give. True when the play is still to be
// reported (the caller does so).
bool StopAndAwaitReport(const std::shared_ptr<TMediaPlayer::TState>& state) {
    bool playing = DevicePlaying(state->Device);
    MCI_GENERIC_PARMS stop{};
    mciSendCommandW(state->Device, MCI_STOP, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&stop));
    FlushNotifications();
    std::unique_lock lock(Lock);
    if (playing)
        Flushed.wait_for(lock, std::chrono::milliseconds(500), [&] { return !state->Armed; });
    return state->Armed;
}

std::string MciErrorText(MCIERROR error) {
    wchar_t text[256] = {};
    if (!mciGetErrorStringW(error, text, 256))
        return "media control interface error " + std::to_string(error);
    return win::Narrow(text);
}

} // namespace

TMediaPlayer::TMediaPlayer() : FState(std::make_shared<TState>()) {
    FState->Owner = this;
}

TMediaPlayer::~TMediaPlayer() {
    Close();
    std::lock_guard lock(Lock);
    FState->Owner = nullptr;
}

void TMediaPlayer::Open() {
    Close();
    EnsureNotifyWindow();
    std::wstring element = win::Widen(FileName);
    MCI_OPEN_PARMSW open{};
    open.lpstrElementName = element.c_str();
    // The device is chosen by the file's type.
    MCIERROR error = mciSendCommandW(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT,
                                     reinterpret_cast<DWORD_PTR>(&open));
    if (error) {
        // Some devices open their files through the ANSI calls, which cannot name a file outside
        // the code page; its short name is plain ASCII.
        std::wstring shortName(MAX_PATH, L'\0');
        DWORD n = GetShortPathNameW(element.c_str(), shortName.data(), DWORD(shortName.size()));
        shortName.resize(n < shortName.size() ? n : 0);
        if (!shortName.empty() && shortName != element) {
            open = {};
            open.lpstrElementName = shortName.c_str();
            if (mciSendCommandW(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT,
                                reinterpret_cast<DWORD_PTR>(&open)) == 0)
                error = 0;
        }
    }
    if (error)
        throw std::runtime_error("Cannot open \"" + FileName + "\": " + MciErrorText(error));
    FState->Device = open.wDeviceID;
    MCI_SET_PARMS format{};
    format.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    FState->Milliseconds = mciSendCommandW(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT,
                                           reinterpret_cast<DWORD_PTR>(&format)) == 0;
    std::lock_guard lock(Lock);
    Devices[open.wDeviceID] = FState;
}

bool TMediaPlayer::Play() {
    if (!FState->Device)
        return false;
    bool armed;
    {
        std::lock_guard lock(Lock);
        armed = FState->Armed;
    }
    if (armed && StopAndAwaitReport(FState)) {
        // The report of the play this one supersedes comes first.
        std::lock_guard lock(Lock);
        if (FState->Armed)
            ReportCompletion(FState, TMPNotifyValues::nvSuperseded);
    }
    // The length in milliseconds, where the device measures time so; else no waiting.
    MCI_STATUS_PARMS length{};
    length.dwItem = MCI_STATUS_LENGTH;
    if (!FState->Milliseconds ||
        mciSendCommandW(FState->Device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                        reinterpret_cast<DWORD_PTR>(&length)) != 0)
        length.dwReturn = 0;
    {
        std::lock_guard lock(Lock);
        FState->Armed = true;
        FState->PlayId = ++LastPlayId;
        FState->Due = GetTickCount64() + length.dwReturn;
    }
    MCI_PLAY_PARMS play{};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(NotifyWindow);
    play.dwFrom = 0;
    if (mciSendCommandW(FState->Device, MCI_PLAY, MCI_NOTIFY | MCI_FROM,
                        reinterpret_cast<DWORD_PTR>(&play)) != 0) {
        // No play started: whatever the device posts about it is not a completion.
        std::lock_guard lock(Lock);
        FState->Armed = false;
        return false;
    }
    return true;
}

TMPModes TMediaPlayer::Mode() const {
    if (!FState->Device)
        return TMPModes::mpNotReady;
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_MODE;
    if (mciSendCommandW(FState->Device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                        reinterpret_cast<DWORD_PTR>(&status)) != 0)
        return TMPModes::mpNotReady;
    switch (status.dwReturn) {
    case MCI_MODE_STOP: {
        // A play that ended early still plays until it is due.
        std::lock_guard lock(Lock);
        return FState->Armed && GetTickCount64() < FState->Due ? TMPModes::mpPlaying
                                                               : TMPModes::mpStopped;
    }
    case MCI_MODE_PLAY:
        return TMPModes::mpPlaying;
    case MCI_MODE_RECORD:
        return TMPModes::mpRecording;
    case MCI_MODE_SEEK:
        return TMPModes::mpSeeking;
    case MCI_MODE_PAUSE:
        return TMPModes::mpPaused;
    case MCI_MODE_OPEN:
        return TMPModes::mpOpen;
    default:
        return TMPModes::mpNotReady;
    }
}

void TMediaPlayer::Stop() {
    if (!FState->Device)
        return;
    // The device reports the play it cut short as aborted; a play it stays silent about (one
    // that ended early and waits for its due time, say) is reported for.
    if (StopAndAwaitReport(FState)) {
        std::lock_guard lock(Lock);
        if (FState->Armed)
            ReportCompletion(FState, TMPNotifyValues::nvAborted);
    }
}

void TMediaPlayer::Close() {
    if (!FState->Device)
        return;
    Stop();
    MCI_GENERIC_PARMS close{};
    mciSendCommandW(FState->Device, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&close));
    FlushNotifications();
    std::lock_guard lock(Lock);
    Devices.erase(FState->Device);
    FState->Device = 0;
}

// Devices close with their players; only the notification thread is left to end.
void ShutdownMediaAudio() {
    if (!NotifyWindow)
        return;
    PostMessageW(NotifyWindow, WM_CLOSE, 0, 0);
    NotifyWindow = nullptr;
}

} // namespace platform

namespace platform {

// Opening a file's device plays nothing, so the player itself answers.
std::string MusicFileProblem(const std::string& fileName) {
    try {
        TMediaPlayer player;
        player.FileName = fileName;
        player.Open();
        player.Close();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace platform
