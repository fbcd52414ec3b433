#pragma once
// The idle watcher's side of D-Bus (sd-bus): on the session bus it serves the freedesktop
// idle-inhibition interface (org.freedesktop.ScreenSaver) whenever no other program owns that
// name, and on the system bus it follows logind's lock and sleep signals for this session.
// Either bus may be missing; the watcher then does without what it would have brought.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

namespace platform::idle {

// One connection and what it asks the caller to wait for.
class TBus {
public:
    TBus() = default;
    ~TBus();
    TBus(const TBus&) = delete;
    TBus& operator=(const TBus&) = delete;

    bool Connected() const { return FBus != nullptr; }
    sd_bus* Bus() const { return FBus; }
    // The descriptor and poll events to wait for, and the time (CLOCK_MONOTONIC, microseconds;
    // UINT64_MAX: none) by which Process must run anyway.
    int Fd() const;
    short Events() const;
    uint64_t TimeoutUs() const;
    // Handles everything that has arrived. False when the connection broke; it is then closed.
    bool Process();

protected:
    sd_bus* FBus = nullptr;
};

// org.freedesktop.ScreenSaver: Inhibit(application, reason) -> cookie, UnInhibit(cookie). An
// inhibition lasts until its UnInhibit or until the program that asked leaves the bus.
class TInhibitService : public TBus {
public:
    // Connects to the session bus and asks for the name, queueing behind a program that owns
    // it already. Without a session bus nothing is served.
    TInhibitService();
    ~TInhibitService();

    bool Inhibited() const { return !FCookies.empty(); }
    // True once the name is ours.
    bool Serving() const { return FServing; }

private:
    static const sd_bus_vtable* Vtable();
    static int OnInhibit(sd_bus_message* m, void* self, sd_bus_error* error);
    static int OnUnInhibit(sd_bus_message* m, void* self, sd_bus_error* error);
    static int OnOwnerChanged(sd_bus_message* m, void* self, sd_bus_error* error);
    static int OnNameAcquired(sd_bus_message* m, void* self, sd_bus_error* error);
    void Watch(const std::string& sender);
    void ForgetSender(const std::string& sender);

    std::vector<sd_bus_slot*> FSlots;
    uint32_t FNextCookie = 0;
    std::map<uint32_t, std::string> FCookies;     // cookie -> unique name of who asked
    std::map<std::string, sd_bus_slot*> FWatched; // one departure match per asking program
    std::vector<sd_bus_slot*> FDropped;           // matches whose own callback ended them
    bool FServing = false;
};

// logind's view of this session: Lock/Unlock of the session (and its LockedHint) and the
// Manager's PrepareForSleep. Talks to logind on the system bus ($DBUS_SYSTEM_BUS_ADDRESS
// when set).
class TLogindWatch : public TBus {
public:
    TLogindWatch();
    ~TLogindWatch();

    bool Locked() const { return FLocked; }
    bool Sleeping() const { return FSleeping; }
    // True when the locker of the present lock tells logind about it (LockedHint); then its
    // unlock is told too. Some lockers tell nothing and just go.
    bool LockerReports() const { return FReported; }
    // The caller found that a locker that tells nothing has gone.
    void LockOver() { FLocked = false; }

private:
    static int OnLock(sd_bus_message* m, void* self, sd_bus_error* error);
    static int OnUnlock(sd_bus_message* m, void* self, sd_bus_error* error);
    static int OnSleep(sd_bus_message* m, void* self, sd_bus_error* error);
    static int OnProperties(sd_bus_message* m, void* self, sd_bus_error* error);
    std::vector<sd_bus_slot*> FSlots;
    bool FLocked = false, FSleeping = false, FReported = false;
};

} // namespace platform::idle
