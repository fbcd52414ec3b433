/*
 * Connects the idle watcher to D-Bus through sd-bus. TBus owns one connection and exposes its
 * descriptor, poll events and deadline, so the caller's loop can wait on it and then call Process,
 * which runs the callbacks below. TInhibitService, on the user bus, serves Inhibit and UnInhibit
 * and maps each cookie to the asking peer's unique name. It also adds one NameOwnerChanged match
 * per peer, so a departed peer's cookies are dropped. TLogindWatch, on the system bus, turns
 * logind's Lock, Unlock, PrepareForSleep and LockedHint signals into flags the caller reads after
 * Process.
 */
#include "platform/idle/SessionBus.h"

#include "base/Trace.h"

#include <cstring>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace platform::idle {

namespace {

constexpr const char* SaverName = "org.freedesktop.ScreenSaver";
// The vtable is registered at both paths, so a client using either one reaches the same handlers
// and the same cookie map.
constexpr const char* SaverPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
constexpr const char* Login1 = "org.freedesktop.login1";
constexpr const char* Login1Path = "/org/freedesktop/login1";

// Unreferencing each slot removes its match or registration from the bus; clearing the vector
// makes a second call do nothing.
void Unref(std::vector<sd_bus_slot*>& slots) {
    for (sd_bus_slot* s : slots)
        sd_bus_slot_unref(s);
    slots.clear();
}

} // namespace

TBus::~TBus() {
    if (FBus)
        sd_bus_flush_close_unref(FBus);
}

int TBus::Fd() const {
    return FBus ? sd_bus_get_fd(FBus) : -1;
}

short TBus::Events() const {
    int events = FBus ? sd_bus_get_events(FBus) : 0;
    // A negative errno from sd_bus_get_events becomes 0, so no events are asked for on this
    // descriptor.
    return short(events < 0 ? 0 : events);
}

uint64_t TBus::TimeoutUs() const {
    uint64_t at = UINT64_MAX;
    // A failed query is read as no deadline, the same UINT64_MAX an idle connection reports.
    if (!FBus || sd_bus_get_timeout(FBus, &at) < 0)
        return UINT64_MAX;
    return at;
}

bool TBus::Process() {
    if (!FBus)
        return false;
    for (;;) {
        // Each call handles at most one message and returns positive when it did work, so the loop
        // runs until 0, when nothing is left to handle.
        int r = sd_bus_process(FBus, nullptr);
        if (r < 0) {
            base::Trace("watch", std::string("a bus connection ended: ") + std::strerror(-r));
            // After the first error the connection is gone, so Connected turns false and the
            // accessors above return their empty values.
            sd_bus_close_unref(FBus);
            FBus = nullptr;
            return false;
        }
        if (r == 0)
            return true;
    }
}

// --- org.freedesktop.ScreenSaver ------------------------------------------------------------

TInhibitService::TInhibitService() {
    int r = sd_bus_open_user(&FBus);
    // Without a session bus no object or match is added, so no request can arrive and Inhibited
    // stays false.
    if (r < 0) {
        FBus = nullptr;
        base::Trace("watch", "no session bus: idle inhibitions are not served");
        return;
    }
    for (const char* path : SaverPaths) {
        sd_bus_slot* slot = nullptr;
        // Only registrations that succeeded are kept; a path that fails leaves the name served at
        // the other one.
        if (sd_bus_add_object_vtable(FBus, &slot, path, SaverName, Vtable(), this) >= 0)
            FSlots.push_back(slot);
    }
    sd_bus_slot* slot = nullptr;
    // With the name queued, ownership may come later; this match lets OnNameAcquired set FServing
    // then, and it is in place before the request is made.
    if (sd_bus_match_signal(FBus, &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "NameAcquired", OnNameAcquired, this) >= 0)
        FSlots.push_back(slot);
    // Queued behind a desktop that serves the name itself: its inhibitions are its own, and
    // the name comes to the watcher when that program leaves.
    r = sd_bus_request_name(FBus, SaverName, SD_BUS_NAME_QUEUE);
    // sd_bus_request_name returns positive when the name is now ours and 0 when the request was
    // queued behind its owner.
    FServing = r > 0;
    if (!FServing)
        base::Trace("watch", std::string(SaverName) + " is served by another program");
}

TInhibitService::~TInhibitService() {
    for (auto& [sender, slot] : FWatched)
        sd_bus_slot_unref(slot);
    // Dropped slots are released only here, once none of their callbacks can be running.
    Unref(FDropped);
    Unref(FSlots);
}

int TInhibitService::OnNameAcquired(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const char* name = nullptr;
    // NameAcquired is also sent for other names this connection gets, so only this name sets
    // FServing, and nothing sets it back to false.
    if (sd_bus_message_read(m, "s", &name) >= 0 && name && std::strcmp(name, SaverName) == 0)
        static_cast<TInhibitService*>(userdata)->FServing = true;
    return 0;
}

int TInhibitService::OnInhibit(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<TInhibitService*>(userdata);
    const char *application = nullptr, *reason = nullptr;
    int r = sd_bus_message_read(m, "ss", &application, &reason);
    if (r < 0)
        return r;
    const char* sender = sd_bus_message_get_sender(m);
    // Cookies skip 0 after the counter wraps: from UINT32_MAX the first increment gives 0 and the
    // second gives 1.
    uint32_t cookie = ++self->FNextCookie;
    if (cookie == 0)
        cookie = ++self->FNextCookie;
    // A message without a sender is stored under the empty name and never watched, so only
    // UnInhibit ends it.
    self->FCookies[cookie] = sender ? sender : "";
    base::Trace("watch", "inhibited by " + std::string(application) + " (" + reason + "), " +
                             std::to_string(cookie));
    // Watch may find the sender already gone and erase the cookie just stored; the reply still
    // carries it.
    if (sender)
        self->Watch(sender);
    return sd_bus_reply_method_return(m, "u", cookie);
}

int TInhibitService::OnUnInhibit(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<TInhibitService*>(userdata);
    uint32_t cookie = 0;
    int r = sd_bus_message_read(m, "u", &cookie);
    if (r < 0)
        return r;
    // An unknown or already ended cookie is ignored but still answered with an empty reply.
    if (auto it = self->FCookies.find(cookie); it != self->FCookies.end()) {
        std::string sender = it->second;
        self->FCookies.erase(it);
        base::Trace("watch", "inhibition " + std::to_string(cookie) + " ended");
        // The match is dropped only with the sender's last cookie: a peer holding cookies 3 and 5
        // keeps it after UnInhibit(3) and loses it after UnInhibit(5).
        bool more = false;
        for (const auto& [c, s] : self->FCookies)
            more = more || s == sender;
        if (!more) {
            if (auto w = self->FWatched.find(sender); w != self->FWatched.end()) {
                // Released at once, since this runs in the UnInhibit handler, not in the match's
                // own callback.
                sd_bus_slot_unref(w->second);
                self->FWatched.erase(w);
            }
        }
    }
    return sd_bus_reply_method_return(m, "");
}

// An inhibition must not outlive the program that asked for it, whether it says UnInhibit or
// just crashes.
void TInhibitService::Watch(const std::string& sender) {
    if (FWatched.count(sender))
        return;
    // arg0 narrows the filter to this one unique name, so the service is not woken for every name
    // change on the bus.
    std::string match = "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/"
                        "DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" +
                        sender + "'";
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_match(FBus, &slot, match.c_str(), OnOwnerChanged, this) < 0)
        return;
    FWatched[sender] = slot;
    // It may have gone before the match was in place.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // has starts at 1, so a failed NameHasOwner call keeps the inhibitions.
    int has = 1;
    if (sd_bus_call_method(FBus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s",
                           sender.c_str()) >= 0)
        sd_bus_message_read(reply, "b", &has);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (!has)
        ForgetSender(sender);
}

void TInhibitService::ForgetSender(const std::string& sender) {
    for (auto it = FCookies.begin(); it != FCookies.end();)
        it = it->second == sender ? FCookies.erase(it) : std::next(it);
    if (auto w = FWatched.find(sender); w != FWatched.end()) {
        FDropped.push_back(w->second); // its callback may be running: freed with the service
        FWatched.erase(w);
    }
    base::Trace("watch", "inhibitions of " + sender + " ended with it");
}

int TInhibitService::OnOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
    // An empty new owner means the name left the bus, and a unique name is never handed on, so
    // each call here is a departure.
    if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) >= 0 && name && newOwner &&
        !*newOwner)
        static_cast<TInhibitService*>(userdata)->ForgetSender(name);
    return 0;
}

const sd_bus_vtable* TInhibitService::Vtable() {
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Inhibit", "ss", "u", OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("UnInhibit", "u", "", OnUnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};
    return vtable;
}

// --- logind -----------------------------------------------------------------------------------

TLogindWatch::TLogindWatch() {
    if (sd_bus_open_system(&FBus) < 0) {
        FBus = nullptr;
        base::Trace("watch", "no system bus: session locks and sleep are not followed");
        return;
    }
    // This session's object, so another session's lock leaves this one's saver alone.
    std::string session;
    // GetSession with "auto" is tried first, GetSessionByPID only when it names nothing; the loop
    // stops at the first path read.
    for (int attempt = 0; attempt < 2 && session.empty(); ++attempt) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int r =
            attempt == 0
                ? sd_bus_call_method(FBus, Login1, Login1Path, "org.freedesktop.login1.Manager",
                                     "GetSession", &error, &reply, "s", "auto")
                : sd_bus_call_method(FBus, Login1, Login1Path, "org.freedesktop.login1.Manager",
                                     "GetSessionByPID", &error, &reply, "u", uint32_t(getpid()));
        const char* path = nullptr;
        if (r >= 0 && sd_bus_message_read(reply, "o", &path) >= 0 && path)
            session = path;
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
    }
    if (session.empty())
        base::Trace("watch", "logind names no session for the watcher: every session's lock "
                             "counts");
    // A null path lets the Lock and Unlock matches accept those signals from any session object.
    const char* sessionPath = session.empty() ? nullptr : session.c_str();
    struct TMatch {
        const char* Path;
        const char* Interface;
        const char* Member;
        sd_bus_message_handler_t Handler;
    };
    const TMatch matches[] = {
        {sessionPath, "org.freedesktop.login1.Session", "Lock", OnLock},
        {sessionPath, "org.freedesktop.login1.Session", "Unlock", OnUnlock},
        {Login1Path, "org.freedesktop.login1.Manager", "PrepareForSleep", OnSleep},
        {sessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged", OnProperties},
    };
    for (const TMatch& match : matches) {
        // PropertiesChanged is not matched without a session path, since with any path it would
        // hear every logind object's property changes.
        if (!match.Path && match.Handler == OnProperties)
            continue;
        sd_bus_slot* slot = nullptr;
        if (sd_bus_match_signal(FBus, &slot, Login1, match.Path, match.Interface, match.Member,
                                match.Handler, this) >= 0)
            FSlots.push_back(slot);
    }
}

TLogindWatch::~TLogindWatch() {
    Unref(FSlots);
}

int TLogindWatch::OnLock(sd_bus_message*, void* userdata, sd_bus_error*) {
    base::Trace("watch", "the session locks");
    auto* self = static_cast<TLogindWatch*>(userdata);
    // A fresh lock counts as unreported until a LockedHint of true arrives through OnProperties.
    self->FLocked = true;
    self->FReported = false;
    return 0;
}

int TLogindWatch::OnUnlock(sd_bus_message*, void* userdata, sd_bus_error*) {
    base::Trace("watch", "the session unlocks");
    static_cast<TLogindWatch*>(userdata)->FLocked = false;
    return 0;
}

int TLogindWatch::OnSleep(sd_bus_message* m, void* userdata, sd_bus_error*) {
    int start = 0;
    if (sd_bus_message_read(m, "b", &start) >= 0) {
        base::Trace("watch", start ? "the system goes to sleep" : "the system woke up");
        // PrepareForSleep carries true before the system sleeps and false after it wakes.
        static_cast<TLogindWatch*>(userdata)->FSleeping = start != 0;
    }
    return 0;
}

// Lockers that unlock by themselves tell logind through the session's LockedHint, without an
// Unlock signal.
int TLogindWatch::OnProperties(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<TLogindWatch*>(userdata);
    const char* interface = nullptr;
    // Only changes on the Session interface are read; the invalidated-properties list after the
    // dictionary is never reached.
    if (sd_bus_message_read(m, "s", &interface) < 0 ||
        std::strcmp(interface, "org.freedesktop.login1.Session") != 0 ||
        sd_bus_message_enter_container(m, 'a', "{sv}") < 0)
        return 0;
    // Walks the changed dictionary one entry at a time; a malformed entry ends the walk, keeping
    // what was already applied.
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* name = nullptr;
        if (sd_bus_message_read(m, "s", &name) < 0)
            return 0;
        int locked = 0;
        if (std::strcmp(name, "LockedHint") == 0 &&
            sd_bus_message_read(m, "v", "b", &locked) >= 0) {
            if (!locked && self->FLocked)
                base::Trace("watch", "the session's locker says it is unlocked");
            // LockedHint sets both flags: true means a reporting locker holds the session, false
            // means it is unlocked.
            self->FLocked = locked != 0;
            self->FReported = locked != 0;
        } else if (sd_bus_message_skip(m, "v") < 0) {
            return 0;
        }
        if (sd_bus_message_exit_container(m) < 0)
            return 0;
    }
    return 0;
}

} // namespace platform::idle
