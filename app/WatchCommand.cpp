/*
 * Runs the idle watcher behind --watch. WatchCommand reads the settings, turns the handled signals
 * into a readable descriptor, picks the Wayland or X idle source, gives up when xscreensaver runs,
 * and takes the per-display lock before handing everything to TWatcher. Each pass of TWatcher::Run
 * lets the idle source and both D-Bus connections process their events, asks Decide what to do and
 * for how long nothing can change, then blocks in Wait. Wait polls the signal, inotify,
 * idle-source and bus descriptors together; a SIGCHLD reaps the show, and a rewritten watch.ini
 * replaces the settings.
 */
#include "app/Watch.h"

#include "base/Trace.h"
#include "platform/Process.h"
#include "platform/idle/SessionBus.h"
#include "platform/idle/WaylandIdleSource.h"
#include "platform/idle/XIdleSource.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

namespace app {

namespace {

using platform::idle::TBus;
using platform::idle::TIdleSource;
using platform::idle::TInhibitService;
using platform::idle::TLogindWatch;
using platform::idle::TWaylandIdleSource;
using platform::idle::TXIdleSource;

// Blocked and read through the signalfd. SIGCHLD reports the end of the show; each of the other
// three ends the watcher.
constexpr int HandledSignals[] = {SIGCHLD, SIGTERM, SIGINT, SIGHUP};

// Uses the monotonic clock, so changing the wall clock neither lengthens nor shortens an idle
// spell.
uint64_t NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000;
}

class TWatcher {
public:
    TWatcher(TIdleSource& x, TWatchSettings settings, int signals)
        : FX(x), FSettings(std::move(settings)), FSignals(signals) {
        std::string file = WatchSettingsFileName();
        FSettingsName = std::filesystem::path(file).filename().string();
        // The folder is watched rather than the file, so that watch.ini replaced by a rename or
        // created later is still noticed. When inotify cannot start, FNotify stays negative and
        // the settings are never read again.
        FNotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (FNotify >= 0)
            inotify_add_watch(FNotify, std::filesystem::path(file).parent_path().c_str(),
                              IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
        FLogind = std::make_unique<TLogindWatch>();
        FInhibit = std::make_unique<TInhibitService>();
        // The first idle spell counts from the watcher's start, even when the idle source reports
        // a longer idle time.
        FSpellStart = NowMs();
    }
    ~TWatcher() {
        if (FNotify >= 0)
            close(FNotify);
    }

    // Until a termination signal: 0.
    int Run() {
        for (;;) {
            FX.Process();
            FLogind->Process();
            FInhibit->Process();
            int timeoutMs = Decide();
            // FXscreensaver is set only by Decide, when xscreensaver appeared after the watcher
            // started; the watcher then exits with 1.
            if (timeoutMs < 0 && FXscreensaver) {
                std::cerr << "imagesaver: xscreensaver now runs on " << FX.DisplayName()
                          << "; the watcher leaves the screen to it\n";
                return 1;
            }
            if (!Wait(timeoutMs))
                return 0;
        }
    }

private:
    // What to do now; the time in milliseconds until something could change without an
    // event (-1: none).
    int Decide() {
        bool hold = FLogind->Locked() || FLogind->Sleeping();
        // FShowStopped makes the session stop the show only once. Reap later reads it to tell this
        // SIGTERM from a failure, and ShowOver(true) skips the lock.
        if (hold && FShow.Running() && !FShowStopped) {
            base::Trace("watch", "the session locks or sleeps: the show ends");
            FShow.Terminate();
            FShowStopped = true;
        }
        uint64_t now = NowMs();
        // An idle spell counts from any change of these: from a lock, so that its locker is up
        // before the watcher looks for it, and from an unlock or a wake-up, as from input.
        if (hold != FHeld)
            FSpellStart = now;
        FHeld = hold;
        // While the show runs there is nothing to time: its end arrives as SIGCHLD.
        if (FShow.Running())
            return -1;
        FX.WantIdleAfter(uint64_t(FSettings.IdleSeconds) * 1000);
        // The smaller of the two counts wins. With IdleSeconds 600, a source idle time of 900000
        // ms and an unlock 120 s ago, idle is 120000, so Decide returns 480000.
        uint64_t idle = std::min<uint64_t>(FX.IdleMs(), now - FSpellStart);
        uint64_t need = uint64_t(FSettings.IdleSeconds) * 1000;
        if (hold) {
            if (FLogind->Sleeping() || FLogind->LockerReports())
                return -1; // its end is an event
            // A locker that tells logind nothing holds the keyboard while it is up: once it
            // does not, the user has unlocked.
            if (idle < need || FX.KeyboardGrabbed())
                return int(idle < need ? need - idle : need);
            base::Trace("watch", "no locker holds the keyboard: the session is unlocked");
            // Clearing FHeld here, too, keeps the next pass from restarting the spell. This pass
            // then falls through to the idle checks below.
            FLogind->LockOver();
            FHeld = false;
        }
        if (idle < need) {
            // Resetting it lets a later hold be traced again, once.
            FReportedHold = false;
            // Nothing can bring the moment nearer: sleep until it, and look again then.
            return int(std::min<uint64_t>(need - idle, 24u * 3600 * 1000));
        }
        // A hold is traced only on the first pass of a spell that finds it, because FReportedHold
        // stays set until idleness drops below the threshold.
        const char* why = FX.Suspended()          ? "a client holds the screen saver off"
                          : FInhibit->Inhibited() ? "a program inhibits idleness over D-Bus"
                                                  : nullptr;
        if (why) {
            if (!FReportedHold)
                base::Trace("watch", std::string("idle, but ") + why);
            FReportedHold = true;
            return -1;
        }
        if (FX.XscreensaverRuns()) {
            FXscreensaver = true;
            return -1;
        }
        StartShow();
        return -1;
    }

    void StartShow() {
        FShowStopped = false;
        FShowStart = NowMs();
        // A fresh process object replaces the one whose show has ended.
        FShow = platform::TProcess();
        if (FShow.Start({.Args = {FSettings.Saver, "/s"}})) {
            base::Trace("watch", "the show of " + FSettings.Saver + " starts");
            return;
        }
        base::Trace("watch",
                    "cannot start the show of " + FSettings.Saver + ": " + FShow.ErrorText());
        // A show that cannot start is handled as one that ended: the spell restarts, and with Lock
        // set the session still locks.
        ShowOver(false);
    }

    void ShowOver(bool stoppedBySession) {
        // Restarting the spell makes the next show wait a full IdleSeconds from now, not start
        // again at once.
        FSpellStart = NowMs();
        // The desktop's own locker answers; the watcher never handles a password itself.
        if (FSettings.Lock && !stoppedBySession) {
            platform::TProcess locker;
            if (locker.Start({.Args = {"loginctl", "lock-session"}, .FindOnPath = true}))
                locker.Detach();
            else
                base::Trace("watch", "cannot run loginctl: " + locker.ErrorText());
        }
    }

    void Reap() {
        std::optional<platform::TExitStatus> status;
        // Poll gives a status only once the show has ended. Otherwise this SIGCHLD came from
        // another child, such as a detached locker, and is ignored.
        if (!FShow.Running() || !(status = FShow.Poll()))
            return;
        double seconds = double(NowMs() - FShowStart) / 1000.0;
        // A success, or the SIGTERM the watcher itself sent, is not a failure.
        bool failed = !status->Success() && !(FShowStopped && status->Signal == SIGTERM);
        base::Trace("watch", std::string(failed ? "the show failed: it " : "the show ") +
                                 status->Describe() + " after " + std::to_string(seconds) + " s");
        ShowOver(FShowStopped);
    }

    void ReadSettings() {
        // Aligned so that the event headers inside the buffer can be read in place.
        char buffer[4096] __attribute__((aligned(__alignof__(inotify_event))));
        bool touched = false;
        ssize_t n;
        // The descriptor does not block, so this reads every queued event and stops when none is
        // left.
        while ((n = read(FNotify, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                // Events about other files in the configuration folder are ignored.
                touched = touched || (e->len > 0 && FSettingsName == e->name);
                p += sizeof(inotify_event) + e->len;
            }
        }
        if (!touched)
            return;
        TWatchSettings read;
        // A file that has become unreadable or names no saver leaves the settings already in use.
        if (ReadWatchSettings(WatchSettingsFileName(), read)) {
            FSettings = read;
            base::Trace("watch", "settings read again: " + read.Saver + " after " +
                                     std::to_string(read.IdleSeconds) + " s");
        }
    }

    // False on a termination signal.
    bool Wait(int timeoutMs) {
        std::vector<pollfd> fds{{FSignals, POLLIN, 0}};
        if (FNotify >= 0)
            fds.push_back({FNotify, POLLIN, 0});
        for (int fd : FX.Fds())
            fds.push_back({fd, POLLIN, 0});
        uint64_t nowUs = NowMs() * 1000;
        for (TBus* bus : {static_cast<TBus*>(FLogind.get()), static_cast<TBus*>(FInhibit.get())}) {
            if (!bus->Connected())
                continue;
            fds.push_back({bus->Fd(), bus->Events(), 0});
            // UINT64_MAX means the bus has no deadline. Others are rounded up to whole
            // milliseconds and capped at 2^30: a deadline 1500 µs ahead gives 2 ms. The soonest of
            // Decide's timeout and the bus deadlines wins.
            uint64_t at = bus->TimeoutUs();
            if (at != UINT64_MAX) {
                int ms =
                    at <= nowUs ? 0 : int(std::min<uint64_t>((at - nowUs + 999) / 1000, 1u << 30));
                timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
            }
        }
        if (poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
            return true;
        signalfd_siginfo info{};
        // Reads every queued signal. Any signal but SIGCHLD ends the loop.
        while (read(FSignals, &info, sizeof info) == sizeof info) {
            if (info.ssi_signo == SIGCHLD) {
                Reap();
                continue;
            }
            base::Trace("watch", "ended by signal " + std::to_string(info.ssi_signo));
            // Waits for the show to end so that it does not outlive the watcher.
            if (FShow.Running()) {
                FShow.Terminate();
                FShow.Wait();
            }
            return false;
        }
        // Runs after every wake-up; with no queued event the read finds nothing and the settings
        // stay.
        if (FNotify >= 0)
            ReadSettings();
        return true;
    }

    TIdleSource& FX;
    TWatchSettings FSettings;
    std::string FSettingsName;
    int FSignals;
    int FNotify = -1;
    std::unique_ptr<TLogindWatch> FLogind;
    std::unique_ptr<TInhibitService> FInhibit;
    // Set at the start, at each change of lock or sleep, and whenever a show ends.
    uint64_t FSpellStart = 0; // an idle spell begins no earlier than this
    platform::TProcess FShow;
    uint64_t FShowStart = 0;
    // FShowStopped: the session ended the show. FHeld: the last pass saw a lock or sleep.
    // FReportedHold: the current hold was traced. FXscreensaver: Run must exit.
    bool FShowStopped = false, FHeld = false, FReportedHold = false, FXscreensaver = false;
};

} // namespace

int WatchCommand(const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::cerr << "imagesaver: --watch takes no arguments\n";
        return 2;
    }
    TWatchSettings settings;
    if (!ReadWatchSettings(WatchSettingsFileName(), settings)) {
        std::cerr << "imagesaver: no saver chosen in " << WatchSettingsFileName()
                  << " (imagesaver --use-saver NAME chooses one)\n";
        return 2;
    }
    // Signals arrive as readable data among the other events: a show's end is one of them.
    sigset_t set;
    sigemptyset(&set);
    for (int sig : HandledSignals)
        sigaddset(&set, sig);
    // Blocked first, so that these signals wait in the signalfd instead of taking their default
    // actions, which would end the watcher without stopping the show.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    int signals = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signals < 0) {
        std::cerr << "imagesaver: cannot wait for signals: " << std::strerror(errno) << "\n";
        return 1;
    }
    // Under Wayland the X server (XWayland) sees only the input that goes to X programs: its
    // idle time would start the show while the user types into any other window. The
    // compositor tells instead, and the show it starts is a client of the compositor too.
    std::unique_ptr<TIdleSource> x;
    try {
        if (WatchesWayland()) {
            auto source = std::make_unique<TWaylandIdleSource>();
            base::Trace("watch", "the compositor tells of idleness through " + source->Means());
            x = std::move(source);
            // The show inherits this environment, so it too takes the Wayland backend.
            setenv("IMAGESAVER_BACKEND", "wayland", 1);
        } else {
            x = std::make_unique<TXIdleSource>();
        }
    } catch (const std::exception& e) {
        std::cerr << "imagesaver: " << e.what() << "\n";
        return 1;
    }
    // Two savers must never fight over the screen.
    if (x->XscreensaverRuns()) {
        std::cerr << "imagesaver: xscreensaver runs on " << x->DisplayName()
                  << " and starts savers there; the watcher is not needed\n";
        return 1;
    }
    // Keyed on the source's display name, so a second watcher for the same desktop exits here.
    if (!AcquireWatchLock(x->DisplayName())) {
        std::cerr << "imagesaver: a watcher already runs on " << x->DisplayName() << "\n";
        return 1;
    }
    base::Trace("watch", "watching " + x->DisplayName() + " for " + settings.Saver + " after " +
                             std::to_string(settings.IdleSeconds) + " s");
    TWatcher watcher(*x, settings, signals);
    return watcher.Run();
}

} // namespace app
