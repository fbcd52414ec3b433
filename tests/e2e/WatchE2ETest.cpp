// The idle watcher on a private X server with a private session bus: the real program watches
// and starts the real program's show; a client's screen-saver suspension, a D-Bus inhibition
// and logind's lock and sleep (from a stand-in on a second private bus) keep it off.
#include "support/OnePictureShow.h"
#include "support/TempFolder.h"

#include <X11/Xatom.h>
#include <X11/extensions/scrnsaver.h>
#include <systemd/sd-bus.h>

#include <poll.h>
#include <sys/file.h>

using namespace xtest;

namespace {

// Used as the bus name, the object's interface name in CallSaver, and the name StartWatcher waits
// for as the sign that the watcher is ready.
constexpr const char* SaverName = "org.freedesktop.ScreenSaver";

// A private message bus, listening on a socket in the given folder.
class TBusDaemon {
public:
    // sh gets the address in $0, and exec swaps the shell for the daemon so the TProcess watches
    // the daemon itself. The constructor returns only once the socket exists, and throws if it
    // never appears.
    explicit TBusDaemon(const fs::path& socket)
        // Its complaint that it cannot raise its descriptor limit is noise here.
        : FProcess({"sh", "-c", "exec dbus-daemon --session --nofork --address=\"$0\" 2>/dev/null",
                    "unix:path=" + socket.string()},
                   {}),
          FAddress("unix:path=" + socket.string()) {
        // Until the socket file exists, a client connecting to the address would fail, so the file
        // appearing counts as the bus being up.
        if (!WaitFor([&] { return fs::exists(socket); }))
            throw std::runtime_error("dbus-daemon did not start");
    }
    const std::string& Address() const { return FAddress; }

private:
    TProcess FProcess;
    std::string FAddress;
};

// A client connection of the test's own; closing it is a program leaving the bus.
class TBusClient {
public:
    // Any failing step throws. Marking the connection as a bus client makes it say Hello to the
    // daemon and get a unique name, which calls to the bus driver need.
    explicit TBusClient(const std::string& address) {
        if (sd_bus_new(&FBus) < 0 || sd_bus_set_address(FBus, address.c_str()) < 0 ||
            sd_bus_set_bus_client(FBus, 1) < 0 || sd_bus_start(FBus) < 0)
            throw std::runtime_error("cannot connect to " + address);
    }
    ~TBusClient() { Close(); }
    // Flushing first sends any queued messages before the connection goes. Setting FBus to null
    // makes a second Close, and then the destructor, do nothing.
    void Close() {
        if (FBus)
            sd_bus_flush_close_unref(FBus);
        FBus = nullptr;
    }
    sd_bus* Bus() const { return FBus; }

    // Any failed call reads as false, so it can be polled inside WaitFor until the name's owner
    // appears.
    bool HasOwner(const std::string& name) const {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int has = 0;
        if (sd_bus_call_method(FBus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s",
                               name.c_str()) >= 0)
            sd_bus_message_read(reply, "b", &has);
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return has != 0;
    }

    // Calls a method of the watcher's inhibition service; returns the cookie of Inhibit.
    uint32_t CallSaver(const char* path, const char* method, uint32_t cookie = 0) const {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        // Inhibit sends the application and reason strings and gets a cookie back; any other
        // method, UnInhibit here, sends the cookie. The error text is copied before
        // sd_bus_error_free releases it, and a refused call throws so the test fails.
        int r = std::string(method) == "Inhibit"
                    ? sd_bus_call_method(FBus, SaverName, path, SaverName, method, &error, &reply,
                                         "ss", "film player", "playing a film")
                    : sd_bus_call_method(FBus, SaverName, path, SaverName, method, &error, &reply,
                                         "u", cookie);
        uint32_t out = 0;
        if (r >= 0 && std::string(method) == "Inhibit")
            sd_bus_message_read(reply, "u", &out);
        sd_bus_message_unref(reply);
        std::string message = error.message ? error.message : "";
        sd_bus_error_free(&error);
        if (r < 0)
            throw std::runtime_error(std::string(method) + " failed: " + message);
        return out;
    }

private:
    sd_bus* FBus = nullptr;
};

// logind as the watcher sees it, on a private bus standing in for the system bus: it owns
// org.freedesktop.login1, names one session, and sends that session's Lock and Unlock and
// the manager's PrepareForSleep when the test asks. A child process of the test.
class TLogindStandIn {
public:
    // The one object path that both manager methods return, whatever argument they get.
    static constexpr const char* Session = "/org/freedesktop/login1/session/c1";

    // The child asks for SIGKILL when the test dies, keeps only the read end of the pipe, and
    // leaves through _exit with Serve's result. The parent keeps only the write end, so closing it
    // gives the child end-of-file. The constructor then waits until org.freedesktop.login1 has an
    // owner, so signals sent later come from a name the watcher can find.
    explicit TLogindStandIn(const std::string& address) {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        FPid = fork();
        if (FPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(fds[1]);
            _exit(Serve(address, fds[0]));
        }
        close(fds[0]);
        FCommands = fds[1];
        TBusClient probe(address);
        if (!WaitFor([&] { return probe.HasOwner("org.freedesktop.login1"); }))
            throw std::runtime_error("the logind stand-in did not start");
    }
    // Closing the pipe first lets Serve return at end-of-file; SIGKILL then makes sure the child
    // ends, and waitpid reaps it.
    ~TLogindStandIn() {
        close(FCommands);
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }

    // 'L' Lock, 'U' Unlock, 'H' and 'h' the session's LockedHint true and false (as a locker
    // that reports sets it), 'S' going to sleep, 'W' woken up.
    void Send(const std::string& commands) const {
        // Each character is one command, handled in order by the child; an empty string writes
        // nothing.
        [[maybe_unused]] ssize_t n = write(FCommands, commands.data(), commands.size());
    }

private:
    static int GetSession(sd_bus_message* m, void*, sd_bus_error*) {
        return sd_bus_reply_method_return(m, "o", Session);
    }

    // Runs in the child: a failure to register or to take the name returns 1, which becomes the
    // child's exit status. Each turn drains pending bus work, waits without a timeout on the bus
    // and the pipe, and handles one command byte. End-of-file or a read error returns 0. Any
    // letter other than L, U, H and h emits PrepareForSleep, with true only for 'S', so 'W'
    // reports waking.
    static int Serve(const std::string& address, int commands) {
        TBusClient client(address);
        sd_bus* bus = client.Bus();
        // Static, so the table stays valid for as long as the bus keeps using it.
        static const sd_bus_vtable manager[] = {
            SD_BUS_VTABLE_START(0), SD_BUS_METHOD("GetSession", "s", "o", GetSession, 0),
            SD_BUS_METHOD("GetSessionByPID", "u", "o", GetSession, 0), SD_BUS_VTABLE_END};
        if (sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/login1",
                                     "org.freedesktop.login1.Manager", manager, nullptr) < 0 ||
            sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0)
            return 1;
        for (;;) {
            while (sd_bus_process(bus, nullptr) > 0) {
            }
            // The bus's own event mask lets poll also wake when queued output can be written.
            pollfd fds[] = {{sd_bus_get_fd(bus), short(sd_bus_get_events(bus)), 0},
                            {commands, POLLIN, 0}};
            poll(fds, 2, -1);
            char c = 0;
            // Hang-up also sets revents; read then returns 0 and the child ends.
            if (fds[1].revents) {
                if (read(commands, &c, 1) != 1)
                    return 0;
                if (c == 'L' || c == 'U') {
                    sd_bus_emit_signal(bus, Session, "org.freedesktop.login1.Session",
                                       c == 'L' ? "Lock" : "Unlock", "");
                } else if (c == 'H' || c == 'h') {
                    // The body is the interface, one changed property (LockedHint as a boolean),
                    // and no invalidated properties.
                    sd_bus_emit_signal(bus, Session, "org.freedesktop.DBus.Properties",
                                       "PropertiesChanged", "sa{sv}as",
                                       "org.freedesktop.login1.Session", 1, "LockedHint", "b",
                                       c == 'H', 0);
                } else {
                    sd_bus_emit_signal(bus, "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                                       c == 'S');
                }
                // Pushes the signal out now rather than leaving it queued until the next turn of
                // the loop.
                sd_bus_flush(bus);
            }
        }
    }

    pid_t FPid = -1;
    int FCommands = -1;
};

class TWatchTest : public TOnePictureShow {
protected:
    // Bus must exist before anything calls Env, which uses it. The default watch.ini is the real
    // program, 2 idle seconds and no lock, and tests may overwrite it before starting the watcher.
    void SetUp() override {
        TOnePictureShow::SetUp();
        WriteSettings("");
        fs::create_directories(Saver.Dir() / "bin");
        Bus = std::make_unique<TBusDaemon>(Saver.Dir() / "session-bus");
        WriteWatch(Saver.Program(), 2, false);
    }

    // The file is written beside its target and then renamed, so the watcher, which reads its
    // settings again when they change, never sees half a file.
    void WriteWatch(const std::string& saver, int idleSeconds, bool lock) const {
        fs::create_directories(Saver.Dir() / "config" / "imagesaver");
        std::string tmp = Saver.Path("watch.tmp");
        std::ofstream(tmp) << "[Watch]\nSaver=" << saver << "\nIdleSeconds=" << idleSeconds
                           << "\nLock=" << (lock ? 1 : 0) << "\n";
        fs::rename(tmp, Saver.Dir() / "config" / "imagesaver" / "watch.ini");
    }

    // Without SystemBus the system address points to a socket that is never made, so the watcher
    // reaches no logind. An empty WAYLAND_DISPLAY keeps it on X, and the test's bin folder comes
    // first on PATH so its scripts shadow real commands such as loginctl.
    std::map<std::string, std::string> Env() const override {
        auto env = Saver.Env(X);
        env["DBUS_SESSION_BUS_ADDRESS"] = Bus->Address();
        // Never the machine's own logind.
        env["DBUS_SYSTEM_BUS_ADDRESS"] =
            SystemBus ? SystemBus->Address() : "unix:path=" + Saver.Path("no-system-bus");
        env["IMAGESAVER_TRACE"] = Saver.Path("trace");
        env["WAYLAND_DISPLAY"] = "";
        env["PATH"] = Saver.Path("bin") + ":" + std::getenv("PATH");
        return env;
    }

    // Starts the watcher and waits until it serves the session bus, which it does last.
    std::unique_ptr<TProcess> StartWatcher() {
        // EXPECT rather than ASSERT, so the watcher is still returned and the test goes on even if
        // the name never appears.
        auto watcher = Start({"--watch"});
        TBusClient client(Bus->Address());
        EXPECT_TRUE(WaitFor([&] { return client.HasOwner(SaverName); }))
            << "the watcher never served the session bus";
        return watcher;
    }

    // The show's picture in the middle of the screen: a few of its pixels are enough.
    bool ShowOn() const {
        // The picture is centred, so with a 640 x 480 screen and a 200 x 150 picture, left is 220
        // and top is 165. The three sample points must all match.
        int left = (ScreenW - Picture.Width()) / 2, top = (ScreenH - Picture.Height()) / 2;
        for (auto [x, y] : {std::pair{10, 10}, {100, 75}, {190, 140}})
            if (X.PixelAt(left + x, top + y) != Picture.Pixel(x, y))
                return false;
        return true;
    }

    // Two idle spells and more pass without a show.
    void ExpectNoShow(const char* why) {
        // ASSERT_FALSE here returns only from this helper; the calling test goes on after a
        // failure.
        for (int i = 0; i < 10; ++i) {
            Settle();
            ASSERT_FALSE(ShowOn()) << why;
        }
    }

    void EndShow() {
        // A key press counts as user activity; it ends the show and starts the next idle spell.
        X.XDo("key a");
        ASSERT_TRUE(WaitFor([&] { return !ShowOn(); })) << "the show did not end on a key";
    }

    std::string Trace() const { return testsupport::ReadFile(Saver.Path("trace")); }

    // SystemBus stays null except in the logind test, and Env checks for that.
    std::unique_ptr<TBusDaemon> Bus, SystemBus;
};

// A second show after the first has ended proves that watching goes on after a show, and the
// watcher must still run at the end.
TEST_F(TWatchTest, ShowComesWhenIdleEndsOnAKeyAndComesAgain) {
    auto watcher = StartWatcher();
    ASSERT_TRUE(WaitFor([&] { return ShowOn(); })) << "no show after the idle time";
    EndShow();
    ASSERT_TRUE(WaitFor([&] { return ShowOn(); })) << "no show after the next idle spell";
    EndShow();
    EXPECT_TRUE(watcher->Running());
}

TEST_F(TWatchTest, SuspendingClientKeepsTheShowOffUntilItLetsGo) {
    auto watcher = StartWatcher();
    // Released by the client's own request, then by the client leaving the server.
    for (bool byLeaving : {false, true}) {
        SCOPED_TRACE(byLeaving ? "client leaves" : "client releases");
        // A separate connection, so it can suspend the screen saver and then leave on its own.
        // XSync makes the suspension reach the server before the mouse move.
        Display* player = XOpenDisplay(X.Name().c_str());
        ASSERT_NE(player, nullptr);
        XScreenSaverSuspend(player, True);
        XSync(player, False);
        X.XDo("mousemove_relative 1 1"); // an idle spell begins now, under the suspension
        ExpectNoShow("a show came while a client suspended the screen saver");
        if (byLeaving) {
            // Closing the display ends this client's suspension without an explicit release.
            XCloseDisplay(player);
        } else {
            XScreenSaverSuspend(player, False);
            XSync(player, False);
        }
        EXPECT_TRUE(WaitFor([&] { return ShowOn(); })) << "no show after the suspension ended";
        EndShow();
        // In the release case the connection was kept open through the show, and is closed only
        // now.
        if (!byLeaving)
            XCloseDisplay(player);
    }
}

TEST_F(TWatchTest, InhibitionOverTheSessionBusKeepsTheShowOffUntilItEnds) {
    auto watcher = StartWatcher();
    struct TCase {
        const char* Path;
        bool ByLeaving;
    };
    // Both object paths are tried: the first ends with UnInhibit and the cookie, the second by
    // closing the connection that inhibited.
    for (const TCase& c : {TCase{"/org/freedesktop/ScreenSaver", false}, {"/ScreenSaver", true}}) {
        SCOPED_TRACE(c.Path);
        TBusClient player(Bus->Address());
        uint32_t cookie = player.CallSaver(c.Path, "Inhibit");
        EXPECT_NE(cookie, 0u);
        X.XDo("mousemove_relative 1 1");
        ExpectNoShow("a show came while a program inhibited idleness");
        if (c.ByLeaving)
            player.Close();
        else
            player.CallSaver(c.Path, "UnInhibit", cookie);
        EXPECT_TRUE(WaitFor([&] { return ShowOn(); })) << "no show after the inhibition ended";
        EndShow();
    }
}

TEST_F(TWatchTest, LogindLockAndSleepEndTheShowAndHoldItOff) {
    // Both must exist before StartWatcher: Env reads SystemBus, and logind must already own its
    // name when the watcher starts.
    SystemBus = std::make_unique<TBusDaemon>(Saver.Dir() / "system-bus");
    TLogindStandIn logind(SystemBus->Address());
    auto watcher = StartWatcher();
    struct TRound {
        const char* Name;
        std::string Begin;
        bool LockerGrabs; // a locker that tells logind nothing, up while it holds the keyboard
        std::string End;  // none: the locker lets the keyboard go
    };
    // Begin and End are command strings for Send. The empty End of the first round sends nothing;
    // letting go of the keyboard grab ends that round.
    const TRound rounds[] = {
        {"locker that tells nothing", "L", true, ""},
        {"locker that reports", "LH", false, "h"},
        {"logind unlocks", "LH", false, "U"},
        {"sleep", "S", false, "W"},
    };
    for (const TRound& r : rounds) {
        SCOPED_TRACE(r.Name);
        // Each round starts from a running show, which the idle time brings back after the
        // previous round's EndShow.
        ASSERT_TRUE(WaitFor([&] { return ShowOn(); }));
        logind.Send(r.Begin);
        EXPECT_TRUE(WaitFor([&] { return !ShowOn(); })) << "the show went on";
        // The locker takes the keyboard once the show has let it go.
        if (r.LockerGrabs) {
            // Retried because the show may still hold the keyboard; XGrabKeyboard reports failure
            // while another client holds it.
            ASSERT_TRUE(WaitFor([&] {
                return XGrabKeyboard(X.Dpy(), X.Root(), False, GrabModeAsync, GrabModeAsync,
                                     CurrentTime) == GrabSuccess;
            }));
        }
        ExpectNoShow("a show came while the session was locked or asleep");
        logind.Send(r.End);
        if (r.LockerGrabs) {
            // XSync makes the release reach the server before the wait for the show begins.
            XUngrabKeyboard(X.Dpy(), CurrentTime);
            XSync(X.Dpy(), False);
        }
        EXPECT_TRUE(WaitFor([&] { return ShowOn(); })) << "no show after the session came back";
        EndShow();
    }
}

TEST_F(TWatchTest, LockAsksTheSessionToLockWhenTheShowEnds) {
    std::string calls = Saver.Path("loginctl-calls");
    // The script appends its arguments to the calls file, one line per call; the bin folder comes
    // first on PATH.
    std::ofstream(Saver.Path("bin/loginctl")) << "#!/bin/sh\necho \"$@\" >> " << calls << "\n";
    fs::permissions(Saver.Path("bin/loginctl"), fs::perms::owner_all);
    WriteWatch(Saver.Program(), 2, true);
    auto watcher = StartWatcher();
    ASSERT_TRUE(WaitFor([&] { return ShowOn(); }));
    // The calls file must not exist yet, because the lock request is expected only once the show
    // has ended.
    EXPECT_FALSE(fs::exists(calls)) << "locked before the show ended";
    EndShow();
    EXPECT_TRUE(WaitFor([&] { return testsupport::ReadFile(calls) == "lock-session\n"; }))
        << testsupport::ReadFile(calls);
}

TEST_F(TWatchTest, ShowThatFailsLeavesATraceAndTheWatcherGoesOn) {
    // The crash script kills itself with SIGSEGV, and bin/missing is never made, so each path
    // gives a different trace line.
    std::ofstream(Saver.Path("bin/crash")) << "#!/bin/sh\nkill -SEGV $$\n";
    fs::permissions(Saver.Path("bin/crash"), fs::perms::owner_all);
    for (auto [saver, line] : {std::pair{Saver.Path("bin/crash"), "the show failed"},
                               {Saver.Path("bin/missing"), "cannot start the show"}}) {
        SCOPED_TRACE(saver);
        // Removing the trace keeps the first saver's lines from counting toward the second.
        fs::remove(Saver.Path("trace"));
        WriteWatch(saver, 1, false);
        auto watcher = StartWatcher();
        // Tried again after the next idle spell.
        auto count = [&] {
            std::string t = Trace();
            int n = 0;
            for (size_t at = 0; (at = t.find(line, at)) != std::string::npos; ++at)
                ++n;
            return n;
        };
        EXPECT_TRUE(WaitFor([&] { return count() >= 2; })) << Trace();
        EXPECT_TRUE(watcher->Running());
        // After failed shows, SIGTERM must still end the watcher with status 0.
        watcher->Signal(SIGTERM);
        EXPECT_EQ(watcher->WaitExit(), 0);
    }
}

TEST_F(TWatchTest, ReadsItsSettingsAgainWhenTheyChange) {
    // With an hour of idle time no show can come during the test unless the new setting is read.
    WriteWatch(Saver.Program(), 3600, false);
    auto watcher = StartWatcher();
    ExpectNoShow("a show came long before the hour");
    WriteWatch(Saver.Program(), 1, false);
    EXPECT_TRUE(WaitFor([&] { return ShowOn(); })) << "the new idle time did not count";
}

TEST_F(TWatchTest, SecondWatcherXscreensaverAndWaylandAreRefused) {
    // sh passes the program as $0 and the error file as $1 and sends stderr to that file. The
    // refusal must exit with 1 and print exactly one line that contains the expected text.
    auto refusal = [&](const std::string& expected, std::map<std::string, std::string> env) {
        std::string err = Saver.Path("refusal.err");
        TProcess second({"sh", "-c", "exec \"$0\" --watch 2>\"$1\"", Saver.Program(), err}, env);
        EXPECT_EQ(second.WaitExit(), 1);
        std::string text = testsupport::ReadFile(err);
        EXPECT_NE(text.find(expected), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    };
    {
        auto first = StartWatcher();
        refusal("a watcher already runs on " + X.Name(), Env());
        auto wayland = Env();
        wayland["WAYLAND_DISPLAY"] = "wayland-0";
        refusal("cannot connect to the Wayland compositor \"wayland-0\"", wayland);
        EXPECT_TRUE(first->Running());
    }
    // A version string on the root window's _SCREENSAVER_VERSION property is what makes the
    // program see xscreensaver running.
    Atom version = XInternAtom(X.Dpy(), "_SCREENSAVER_VERSION", False);
    const char* text = "6.06";
    XChangeProperty(X.Dpy(), X.Root(), version, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), 4);
    XSync(X.Dpy(), False);
    refusal("xscreensaver runs on " + X.Name(), Env());
}

// Losing the X server is a normal end for the watcher, with status 0.
TEST_F(TWatchTest, EndsWithTheXServer) {
    auto watcher = StartWatcher();
    X.Kill();
    EXPECT_EQ(watcher->WaitExit(), 0);
}

TEST_F(TWatchTest, UseSaverWritesTheFilesStartsTheWatcherAndNoneUndoesIt) {
    // A saver named Holidays is a symlink to the program, with a .002 file copied beside it.
    fs::path savers = Saver.Dir() / "data" / "imagesaver" / "savers";
    fs::create_directories(savers);
    fs::create_symlink(Saver.Program(), savers / "Holidays");
    fs::copy_file(Saver.Path("imagesaver.002"), savers / "Holidays.002");
    auto env = Env();
    env["XDG_DATA_HOME"] = (Saver.Dir() / "data").string();
    auto run = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv{Saver.Program()};
        argv.insert(argv.end(), args.begin(), args.end());
        TProcess p(argv, env);
        return p.WaitExit();
    };
    // The path depends on the user id and the display name, and a running watcher holds a lock on
    // this file.
    std::string lockFile =
        Saver.Path("run") + "/imagesaver-watch-" + std::to_string(getuid()) + "-" + X.Name();
    // A shared lock that cannot be taken means another process holds an exclusive one, taken here
    // as a running watcher; a missing file means none.
    auto watcherRuns = [&] {
        int fd = open(lockFile.c_str(), O_RDONLY);
        if (fd < 0)
            return false;
        bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
        close(fd);
        return held;
    };

    // An unknown saver, an idle time of 0, an idle time that is not a number, and no saver name
    // must each exit with 2 and create no autostart folder.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--use-saver", "Nowhere"},
                                                {"--use-saver", "Holidays", "--after", "0"},
                                                {"--use-saver", "Holidays", "--after", "ten"},
                                                {"--use-saver"}}) {
        EXPECT_EQ(run(bad), 2) << bad.back();
        EXPECT_FALSE(fs::exists(Saver.Dir() / "config" / "autostart"));
    }

    // --after counts in minutes: 3 becomes IdleSeconds=180.
    ASSERT_EQ(run({"--use-saver", "Holidays", "--after", "3", "--lock"}), 0);
    std::string ini = testsupport::ReadFile(Saver.Path("config/imagesaver/watch.ini"));
    EXPECT_NE(ini.find("Saver=" + (savers / "Holidays").string() + "\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("IdleSeconds=180\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Lock=1\n"), std::string::npos) << ini;
    std::string entry = Saver.Path("config/autostart/imagesaver-watch.desktop");
    std::string desktop = testsupport::ReadFile(entry);
    EXPECT_NE(desktop.find("\nExec=" + fs::canonical(Saver.Program()).string() + " --watch\n"),
              std::string::npos)
        << desktop;
    EXPECT_TRUE(WaitFor(watcherRuns)) << "no watcher started for the running session";

    // none must remove the autostart entry and stop the running watcher.
    ASSERT_EQ(run({"--use-saver", "none"}), 0);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_TRUE(WaitFor([&] { return !watcherRuns(); })) << "the watcher still runs";
}

} // namespace
