#pragma once
// A signal whose default action would end the process over an error the caller handles itself
// (SIGPIPE for a write to a pipe whose reader is gone, SIGXFSZ for a write past the file size
// limit): while the guard lives the signal is held back on this thread, so the call fails
// with its error number instead. One raised meanwhile is taken off again before the signal is
// let through; one already pending before the guard stays.

#include <csignal>
#include <ctime>
#include <pthread.h>

namespace platform::posix {

class THoldSignal {
public:
    explicit THoldSignal(int signal) : FSignal(signal) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &FOld);
        sigset_t pending;
        sigpending(&pending);
        FWasPending = sigismember(&pending, signal) == 1;
    }
    ~THoldSignal() {
        if (!FWasPending) {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, FSignal);
            const timespec now{0, 0};
            while (sigtimedwait(&set, nullptr, &now) == FSignal) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    }
    THoldSignal(const THoldSignal&) = delete;
    THoldSignal& operator=(const THoldSignal&) = delete;

private:
    int FSignal;
    sigset_t FOld;
    bool FWasPending = false;
};

} // namespace platform::posix
