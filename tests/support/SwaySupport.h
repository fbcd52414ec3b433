#pragma once
// Private compositors for the Wayland tests (sway, weston, mutter), each on its headless
// backend and run as a user of the test's own (sway refuses root). The program under test runs
// as root and reaches the compositor by the socket's full path. sway's seat has no input
// devices: keys come from wtype's virtual keyboard, moves and clicks from a virtual pointer the
// test holds itself.
// GoogleTest before the X headers, whose macros (None, Bool, ...) would break it.
#include <gtest/gtest.h>

#include "gfx/PngRead.h"
#include "support/TempFolder.h"
#include "support/XTestSupport.h"

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <X11/keysym.h>
#include <linux/input-event-codes.h>
#include <pwd.h>
#include <systemd/sd-bus.h>
#include <wayland-client.h>

#include <cstring>

namespace waylandtest {

namespace fs = std::filesystem;

inline constexpr const char* TestUser = "imagesaver-wl";
// sway's headless outputs, side by side in the order they were made.
inline constexpr int OutputW = 1280, OutputH = 720;

// What each private compositor of the tests stands on: root, since compositors refuse to run
// as root and so run as the test's own user (made when missing); their programs; and a
// folder of the run's own, with a runtime folder only that user may enter, which goes when
// the object does (after the derived compositor's processes have ended).
class TCompositorHome {
public:
    TCompositorHome(const std::string& name, const std::string& programs,
                    const std::string& missing, fs::perms homeExtra = fs::perms::none,
                    fs::perms runExtra = fs::perms::none) {
        if (getuid() != 0) {
            FProblem = "needs root to run " + name + " as a user of its own";
            return;
        }
        if (std::system(("command -v " + programs + " >/dev/null 2>&1").c_str()) != 0) {
            FProblem = missing + " not installed";
            return;
        }
        const passwd* user = getpwnam(TestUser);
        if (!user &&
            std::system(
                (std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") +
                 TestUser + " >/dev/null 2>&1")
                    .c_str()) == 0)
            user = getpwnam(TestUser);
        if (!user) {
            FProblem =
                std::string("cannot create the user ") + TestUser + " to run " + name + " as";
            return;
        }
        FUid = user->pw_uid;
        FGid = user->pw_gid;
        std::random_device rd;
        FDir = fs::temp_directory_path() /
               ("imagesaver-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(FDir / "run");
        fs::permissions(FDir, fs::perms::owner_all | fs::perms::group_exec |
                                  fs::perms::others_exec | homeExtra);
        chown((FDir / "run").c_str(), FUid, FGid);
        fs::permissions(FDir / "run", fs::perms::owner_all | runExtra);
    }
    ~TCompositorHome() {
        std::error_code ec;
        if (!FDir.empty())
            fs::remove_all(FDir, ec);
    }
    TCompositorHome(const TCompositorHome&) = delete;
    TCompositorHome& operator=(const TCompositorHome&) = delete;

    // Why the compositor cannot run here; empty when it runs.
    const std::string& Problem() const { return FProblem; }
    std::string Socket() const { return (FDir / "run" / "wayland-1").string(); }

protected:
    fs::path FDir;
    std::string FProblem;
    uid_t FUid = 0;
    gid_t FGid = 0;
};

class TSway : public TCompositorHome {
public:
    explicit TSway(int outputs = 1)
        : TCompositorHome("sway", "sway grim wtype", "sway, grim or wtype is"), FOutputs(outputs) {
        if (!FProblem.empty())
            return;
        // No background, bar or idle daemons: only what the test starts draws.
        std::ofstream(FDir / "config") << "# nothing\n";
        fs::permissions(FDir / "config",
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        FSway = std::make_unique<xtest::TGroupProcess>(
            std::vector<std::string>{"sway", "-c", (FDir / "config").string()},
            std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", (FDir / "run").string()},
                                               {"WLR_BACKENDS", "headless"},
                                               {"WLR_RENDERER", "pixman"},
                                               {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                               {"WLR_HEADLESS_OUTPUTS", std::to_string(outputs)},
                                               {"HOME", FDir.string()}},
            FUid, FGid);
        if (!xtest::WaitFor([&] { return fs::exists(Socket()) && Run("grim - >/dev/null"); }))
            FProblem = "sway did not start on the headless backend";
    }
    ~TSway() {
        FPointer.reset();
        FSway.reset();
    }

    // Runs a client of the compositor as root; true when it ended with 0.
    bool Run(const std::string& command) const {
        return std::system(("WAYLAND_DISPLAY=" + Socket() + " " + command).c_str()) == 0;
    }

    // The whole layout as the compositor shows it, with the cursor drawn in where asked (sway's
    // headless outputs have it in their own pixels as well: it shows in either grab).
    gfx::Bitmap Grab(bool withCursor = false) const {
        std::string png = (FDir / "grab.png").string();
        if (!Run(std::string("grim ") + (withCursor ? "-c " : "") + png))
            return {};
        return gfx::LoadPng(png, 0);
    }

    // Types with a virtual keyboard; the pause lets the client see the new keyboard before
    // the key comes (a key sent with the keyboard itself can go before the client binds it).
    bool Key(const std::string& wtypeArgs) const { return Run("wtype -s 300 " + wtypeArgs); }

    // A pointer device of the test's own in the seat, which the headless backend leaves
    // without any: only then does the seat offer its clients a pointer. Best added before the
    // program starts, which then finds it in the seat at once. Empty when it is there;
    // otherwise why not.
    std::string AddPointer() {
        if (!FPointer)
            FPointer = std::make_unique<TVirtualPointer>(Socket());
        return FPointer->Problem;
    }

    // Moves the pointer to x, y of the layout in one motion.
    bool MovePointer(int x, int y) const {
        return FPointer && FPointer->Do([&](zwlr_virtual_pointer_v1* p, uint32_t time) {
            zwlr_virtual_pointer_v1_motion_absolute(
                p, time, uint32_t(x), uint32_t(y), uint32_t(OutputW * FOutputs), uint32_t(OutputH));
        });
    }

    // Moves the pointer by dx, dy from where it is, in one motion; a fraction of a pixel, as
    // a fine mouse moves, where asked.
    bool NudgePointer(double dx, double dy) const {
        return FPointer && FPointer->Do([&](zwlr_virtual_pointer_v1* p, uint32_t time) {
            zwlr_virtual_pointer_v1_motion(p, time, wl_fixed_from_double(dx),
                                           wl_fixed_from_double(dy));
        });
    }

    // Presses and releases a button (BTN_LEFT, BTN_MIDDLE, BTN_RIGHT).
    bool Click(uint32_t button) const {
        auto send = [&](wl_pointer_button_state state) {
            return FPointer->Do([&](zwlr_virtual_pointer_v1* p, uint32_t time) {
                zwlr_virtual_pointer_v1_button(p, time, button, state);
            });
        };
        return FPointer && send(WL_POINTER_BUTTON_STATE_PRESSED) &&
               send(WL_POINTER_BUTTON_STATE_RELEASED);
    }

    // The environment that makes the program a client of this compositor.
    std::map<std::string, std::string> Env(const xtest::TSaverFolder& saver) const {
        return {{"WAYLAND_DISPLAY", Socket()},
                {"IMAGESAVER_BACKEND", "wayland"},
                {"XDG_RUNTIME_DIR", (saver.Dir() / "run").string()},
                {"XDG_CONFIG_HOME", (saver.Dir() / "config").string()}};
    }

private:
    // The test's own client of the compositor, holding the virtual pointer for as long as the
    // test needs it: the device goes with the connection.
    struct TVirtualPointer {
        explicit TVirtualPointer(const std::string& socket) {
            Display = wl_display_connect(socket.c_str());
            if (!Display) {
                Problem = "cannot connect to sway to add a pointer";
                return;
            }
            static const wl_registry_listener listener = {
                [](void* data, wl_registry* r, uint32_t name, const char* iface, uint32_t) {
                    auto* self = static_cast<TVirtualPointer*>(data);
                    if (std::strcmp(iface, wl_seat_interface.name) == 0 && !self->Seat)
                        self->Seat =
                            static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
                    else if (std::strcmp(iface, zwlr_virtual_pointer_manager_v1_interface.name) ==
                             0)
                        self->Manager =
                            static_cast<zwlr_virtual_pointer_manager_v1*>(wl_registry_bind(
                                r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
                },
                [](void*, wl_registry*, uint32_t) {}};
            Registry = wl_display_get_registry(Display);
            wl_registry_add_listener(Registry, &listener, this);
            if (wl_display_roundtrip(Display) < 0 || !Manager) {
                Problem = "sway offers no virtual pointer (zwlr_virtual_pointer_manager_v1)";
                return;
            }
            Pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(Manager, Seat);
            if (wl_display_roundtrip(Display) < 0)
                Problem = "sway refused the virtual pointer";
        }
        ~TVirtualPointer() {
            if (Pointer)
                zwlr_virtual_pointer_v1_destroy(Pointer);
            if (Manager)
                zwlr_virtual_pointer_manager_v1_destroy(Manager);
            if (Seat)
                wl_seat_destroy(Seat);
            if (Registry)
                wl_registry_destroy(Registry);
            if (Display)
                wl_display_disconnect(Display);
        }
        TVirtualPointer(const TVirtualPointer&) = delete;
        TVirtualPointer& operator=(const TVirtualPointer&) = delete;

        // Sends one frame of pointer events and waits until the compositor has handled it,
        // so what it sends on to the program has gone out before the test looks.
        bool Do(const std::function<void(zwlr_virtual_pointer_v1*, uint32_t)>& events) const {
            if (!Problem.empty())
                return false;
            auto now = std::chrono::steady_clock::now().time_since_epoch();
            events(Pointer,
                   uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
            zwlr_virtual_pointer_v1_frame(Pointer);
            return wl_display_roundtrip(Display) >= 0;
        }

        wl_display* Display = nullptr;
        wl_registry* Registry = nullptr;
        wl_seat* Seat = nullptr;
        zwlr_virtual_pointer_manager_v1* Manager = nullptr;
        zwlr_virtual_pointer_v1* Pointer = nullptr;
        std::string Problem;
    };

    int FOutputs = 1;
    std::unique_ptr<xtest::TGroupProcess> FSway;
    std::unique_ptr<TVirtualPointer> FPointer;
};

// A private weston on its headless backend, with its desktop shell (no layer shell there), run
// as the test's own user as well. Its debug protocol log shows what a client asks of it: weston
// has no way to inject keys into a headless seat, nor a screenshot of client content there.
class TWeston : public TCompositorHome {
public:
    TWeston() : TCompositorHome("weston", "weston weston-debug", "weston is") {
        if (!FProblem.empty())
            return;
        FWeston = std::make_unique<xtest::TGroupProcess>(
            std::vector<std::string>{"weston", "--backend=headless-backend.so", "--use-pixman",
                                     "--socket=wayland-1", "--width=1024", "--height=768",
                                     "--idle-time=0", "--debug"},
            std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", (FDir / "run").string()},
                                               {"HOME", FDir.string()}},
            FUid, FGid);
        if (!xtest::WaitFor([&] { return fs::exists(Socket()); })) {
            FProblem = "weston did not start on the headless backend";
            return;
        }
        FLog = std::make_unique<xtest::TProcess>(
            std::vector<std::string>{"sh", "-c", "exec weston-debug proto >\"$0\" 2>&1",
                                     (FDir / "proto.log").string()},
            std::map<std::string, std::string>{{"WAYLAND_DISPLAY", Socket()}});
    }
    ~TWeston() {
        FLog.reset();
        FWeston.reset();
    }
    // The compositor's log of every client's requests and events so far.
    std::string ProtocolLog() const { return testsupport::ReadFile((FDir / "proto.log").string()); }
    void Kill() { FWeston.reset(); }

private:
    std::unique_ptr<xtest::TGroupProcess> FWeston;
    std::unique_ptr<xtest::TProcess> FLog;
};

// A private mutter (GNOME's compositor) on its headless backend with one virtual monitor, run
// as the test's own user on a session bus of its own, where mutter's idle monitor and remote
// desktop services live. mutter has no virtual-keyboard protocol and its headless seat has no
// keyboard: keys go in through a remote desktop session, whose virtual keyboard stays for the
// object's life. Nor can a client read the screen; the compositor's log of its protocol
// traffic shows what a client asked for and drew.
class TMutter : public TCompositorHome {
public:
    TMutter()
        : TCompositorHome("mutter", "mutter dbus-run-session", "mutter is", fs::perms::others_read,
                          fs::perms::others_exec) {
        if (!FProblem.empty())
            return;
        // A session bus that lets every user connect: the test and the program under test run
        // as root, the session as the test's user.
        std::ofstream(FDir / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n  <type>session</type>\n  <listen>unix:path="
            << (FDir / "run" / "bus").string()
            << "</listen>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
               "    <allow user=\"*\"/>\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n"
               "</busconfig>\n";
        fs::permissions(FDir / "bus.conf",
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // The log is made by root first, so the user can only add to it.
        std::ofstream(FDir / "mutter.log").close();
        chown((FDir / "mutter.log").c_str(), FUid, FGid);
        FMutter = std::make_unique<xtest::TGroupProcess>(
            std::vector<std::string>{
                "sh", "-c",
                "exec dbus-run-session --config-file=\"$0\" -- mutter --headless --wayland "
                "--no-x11 --virtual-monitor " +
                    std::to_string(OutputW) + "x" + std::to_string(OutputH) +
                    " --wayland-display=wayland-1 2>>\"$1\"",
                (FDir / "bus.conf").string(), (FDir / "mutter.log").string()},
            std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", (FDir / "run").string()},
                                               {"HOME", FDir.string()},
                                               {"WAYLAND_DEBUG", "server"}},
            FUid, FGid);
        if (!xtest::WaitFor([&] { return fs::exists(Socket()) && Call("GetIdletime"); })) {
            FProblem = "mutter did not start on its headless backend";
            return;
        }
        if (!StartTyping())
            FProblem = "mutter's remote desktop service gave no virtual keyboard";
    }
    ~TMutter() {
        sd_bus_flush_close_unref(FBus);
        FMutter.reset();
    }
    std::string BusAddress() const { return "unix:path=" + (FDir / "run" / "bus").string(); }
    // Every request and event between mutter and its clients so far.
    std::string ProtocolLog() const {
        return testsupport::ReadFile((FDir / "mutter.log").string());
    }

    // Presses and releases the keys (X keysyms) in order, then releases them in reverse: one
    // key, or a chord with its modifiers first.
    bool Key(const std::vector<uint32_t>& keysyms) const {
        for (uint32_t k : keysyms)
            if (!Notify(k, true))
                return false;
        for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
            if (!Notify(*it, false))
                return false;
        return true;
    }

    // The environment that makes the program a client of this compositor and its session.
    std::map<std::string, std::string> Env(const xtest::TSaverFolder& saver) const {
        return {{"WAYLAND_DISPLAY", Socket()},
                {"IMAGESAVER_BACKEND", "wayland"},
                {"DBUS_SESSION_BUS_ADDRESS", BusAddress()},
                {"XDG_RUNTIME_DIR", (saver.Dir() / "run").string()},
                {"XDG_CONFIG_HOME", (saver.Dir() / "config").string()}};
    }

private:
    static constexpr const char* RemoteDesktop = "org.gnome.Mutter.RemoteDesktop";

    bool Connect() {
        if (FBus)
            return true;
        sd_bus* bus = nullptr;
        if (sd_bus_new(&bus) < 0)
            return false;
        if (sd_bus_set_address(bus, BusAddress().c_str()) < 0 ||
            sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
            sd_bus_unref(bus);
            return false;
        }
        FBus = bus;
        return true;
    }

    // One call to mutter's idle monitor: true when mutter answered.
    bool Call(const char* method) {
        if (!Connect())
            return false;
        sd_bus_message* reply = nullptr;
        int r = sd_bus_call_method(FBus, "org.gnome.Mutter.IdleMonitor",
                                   "/org/gnome/Mutter/IdleMonitor/Core",
                                   "org.gnome.Mutter.IdleMonitor", method, nullptr, &reply, "");
        sd_bus_message_unref(reply);
        return r >= 0;
    }

    bool StartTyping() {
        sd_bus_message* reply = nullptr;
        const char* path = nullptr;
        if (sd_bus_call_method(FBus, RemoteDesktop, "/org/gnome/Mutter/RemoteDesktop",
                               RemoteDesktop, "CreateSession", nullptr, &reply, "") < 0 ||
            sd_bus_message_read(reply, "o", &path) < 0) {
            sd_bus_message_unref(reply);
            return false;
        }
        FSession = path;
        sd_bus_message_unref(reply);
        // mutter makes the virtual keyboard on the first key, which is lost: one goes now,
        // while no client is there to take it.
        return sd_bus_call_method(FBus, RemoteDesktop, FSession.c_str(),
                                  "org.gnome.Mutter.RemoteDesktop.Session", "Start", nullptr,
                                  nullptr, "") >= 0 &&
               Key({XK_Shift_L});
    }

    bool Notify(uint32_t keysym, bool pressed) const {
        return sd_bus_call_method(FBus, RemoteDesktop, FSession.c_str(),
                                  "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeysym",
                                  nullptr, nullptr, "ub", keysym, int(pressed)) >= 0;
    }

    std::unique_ptr<xtest::TGroupProcess> FMutter;
    sd_bus* FBus = nullptr;
    std::string FSession;
};

} // namespace waylandtest
