/*
 * Holds the files and commands around the watcher: where its settings, autostart entry and lock
 * files live, how watch.ini is read, and what --use-saver does. UseSaverCommand resolves the
 * saver, writes [Watch] to watch.ini, writes an autostart entry that runs this program with
 * --watch, and then leaves the change to a running watcher or starts one detached. Lock files are
 * named after the user's id and the display. The running watcher holds an exclusive flock on its
 * file and writes its process id into it. RunningWatchers finds holders by failing to take a
 * shared lock, and UseNone ends them with SIGTERM.
 */
#include "app/NewSaver.h"
#include "app/Watch.h"

#include "platform/IniFile.h"
#include "platform/InstanceLock.h"
#include "platform/Process.h"
#include "platform/ProgramPath.h"
#include "platform/StrToInt.h"
#include "platform/idle/XIdleSource.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace fs = std::filesystem;

namespace {

struct TUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const std::string WatchLockPrefix = "imagesaver-watch-";

// For uid 1000 the prefix is "imagesaver-watch-1000-", so each user sees only their own watchers.
std::string LockPrefix() {
    return WatchLockPrefix + std::to_string(getuid()) + "-";
}

// The id written in a lock file whose lock another process holds; 0 when no one holds it.
int LockHolder(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    int holder = 0;
    // The shared lock fails with EWOULDBLOCK only while another process holds the exclusive one. A
    // file left by an ended watcher locks fine and gives 0, and closing the descriptor drops the
    // shared lock again.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        char text[32] = {};
        // atoi stops at the newline; text that is not a number gives 0.
        ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        if (n > 0)
            holder = std::atoi(text);
    }
    ::close(fd);
    return holder;
}

std::string ResolveSaver(const std::string& given) {
    std::error_code ec;
    // A name holding "/" is taken as a path. It is made absolute and normalized, and it must be an
    // executable regular file.
    if (given.find('/') != std::string::npos) {
        std::string path = fs::absolute(given, ec).lexically_normal().string();
        if (ec || !fs::is_regular_file(path, ec) || ::access(path.c_str(), X_OK) != 0)
            throw TUsageError(given + ": not a saver program");
        return path;
    }
    if (std::string why = CheckSaverName(given); !why.empty())
        throw TUsageError("bad saver name \"" + given + "\": " + why);
    std::string folder = DefaultSaverFolder();
    if (folder.empty())
        throw TUsageError("no saver folder: set HOME or XDG_DATA_HOME, or give a path");
    std::string path = folder + given;
    // access with X_OK also succeeds for a directory, so directories are excluded separately.
    if (::access(path.c_str(), X_OK) != 0 || fs::is_directory(path, ec))
        throw TUsageError("no saver named " + given + " in " + folder +
                          " (--list-savers lists them, --new-saver makes one)");
    return path;
}

void WriteAutostart() {
    std::string program = platform::ResolvedProgramFileName();
    if (program.empty())
        throw std::runtime_error("cannot tell where this program is");
    std::string file = WatchAutostartFileName();
    std::error_code ec;
    fs::create_directories(fs::path(file).parent_path(), ec);
    // The Exec line holds this program's resolved path, escaped by DesktopExecArgument, followed
    // by --watch.
    platform::WriteFileAtomically(file, "[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Image saver idle watcher\n"
                                        "Comment=Shows your photo saver when you leave the "
                                        "computer\n"
                                        "Exec=" +
                                            DesktopExecArgument(program) +
                                            " --watch\n"
                                            "NoDisplay=true\n"
                                            "X-GNOME-Autostart-enabled=true\n");
}

// The watcher for the running X session, in a session of its own so it outlives this
// command and the terminal it ran in.
bool StartWatcher() {
    platform::TProcess watcher;
    // All three streams go to the null device, because the watcher must not hold on to the
    // terminal.
    if (!watcher.Start({.Args = {platform::ResolvedProgramFileName(), "--watch"},
                        .Input = platform::TStream::Null,
                        .Output = platform::TStream::Null,
                        .Errors = platform::TStream::Null,
                        .NewSession = true}))
        return false;
    watcher.Detach();
    return true;
}

// Whole minutes are written as minutes: 600 gives "10 minutes", 60 gives "1 minute" and 90 gives
// "90 seconds".
std::string Minutes(int seconds) {
    if (seconds % 60 != 0)
        return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
    int minutes = seconds / 60;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// args[0] is "none". watch.ini stays as it is. A failed unlink, such as for a missing entry, is
// reported as "no autostart entry".
int UseNone(const std::vector<std::string>& args) {
    if (args.size() > 1)
        throw TUsageError("--use-saver none takes nothing more");
    std::string file = WatchAutostartFileName();
    bool removed = !file.empty() && ::unlink(file.c_str()) == 0;
    int ended = 0;
    // Display "" reaches this user's watchers on every display. Only kills that succeed are
    // counted.
    for (int pid : RunningWatchers(""))
        ended += ::kill(pid, SIGTERM) == 0;
    std::cout << "imagesaver: no saver comes on by itself now ("
              << (removed ? "removed " + file : std::string("no autostart entry")) << "; "
              << (ended == 0
                      ? std::string("no watcher was running")
                      : "ended " + std::to_string(ended) + (ended == 1 ? " watcher" : " watchers"))
              << ")\n";
    return 0;
}

} // namespace

bool WatchesWayland() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* backend = std::getenv("IMAGESAVER_BACKEND");
    // An empty WAYLAND_DISPLAY counts as unset.
    return wayland && *wayland && !(backend && std::string(backend) == "x11");
}

std::string WatchedDesktop() {
    if (WatchesWayland())
        return std::getenv("WAYLAND_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    return display && *display ? platform::idle::DisplayWithoutScreen(display) : "";
}

void PrintWatchHelp(std::ostream& out) {
    out << "\n"
           "The saver that comes on by itself (X11 and Wayland desktops):\n"
           "  --use-saver NAME|PATH [--after MINUTES] [--lock]\n"
           "                         show this saver (a name from --list-savers, or a path)\n"
           "                         after MINUTES without input (default 10); with --lock\n"
           "                         the session locks when the show ends. The watcher\n"
           "                         starts now and at every login\n"
           "  --use-saver none       no saver comes on by itself any more\n"
           "  --watch                the watcher itself, in the foreground\n";
}

// A desktop entry's Exec argument: quoted when it holds a reserved character, then escaped
// as a string value ("\" doubled) with "%" doubled for the field codes.
std::string DesktopExecArgument(const std::string& arg) {
    std::string quoted = arg;
    // Example: a$b becomes "a\$b" inside quotes, and the string escaping then doubles its
    // backslash. A "%" is not reserved, so "100%" stays unquoted and becomes "100%%".
    if (arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos) {
        quoted = "\"";
        for (char c : arg) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    }
    std::string out;
    for (char c : quoted) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '%')
            out += "%%";
        else
            out += c;
    }
    return out;
}

std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored and HOME is used instead.
    if (xdg && *xdg == '/')
        return std::string(xdg) + "/";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.config/";
    return {};
}

std::string WatchSettingsFileName() {
    std::string home = ConfigHome();
    // The empty result carries on, so callers test for it; UseSaverCommand does so before writing.
    return home.empty() ? home : home + "imagesaver/watch.ini";
}

std::string WatchAutostartFileName() {
    std::string home = ConfigHome();
    return home.empty() ? home : home + "autostart/imagesaver-watch.desktop";
}

bool ReadWatchSettings(const std::string& fileName, TWatchSettings& settings) {
    // A file that is missing or unreadable gives false without being parsed.
    if (fileName.empty() || ::access(fileName.c_str(), R_OK) != 0)
        return false;
    platform::TIniFile ini(fileName);
    TWatchSettings read;
    read.Saver = ini.ReadString("Watch", "Saver", "");
    read.IdleSeconds = ini.ReadInteger("Watch", "IdleSeconds", read.IdleSeconds);
    // A value below 1 falls back to 600. No upper bound applies here, although --after writes at
    // most 86400.
    if (read.IdleSeconds < 1)
        read.IdleSeconds = TWatchSettings{}.IdleSeconds;
    read.Lock = ini.ReadBool("Watch", "Lock", false);
    // Without a saver the result is false and settings is left untouched.
    if (read.Saver.empty())
        return false;
    settings = read;
    return true;
}

std::string WatchLockFileName(const std::string& display) {
    // A "/" in a display name becomes "_", so the name stays a single file in the lock folder.
    std::string name = display;
    for (char& c : name)
        if (c == '/')
            c = '_';
    return platform::InstanceLockFolder() + "/" + LockPrefix() + name;
}

bool AcquireWatchLock(const std::string& display) {
    std::string path = WatchLockFileName(display);
    // Kept open (and locked) for the life of the process; not passed on to the show.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true; // a watcher that cannot lock still watches
    // EWOULDBLOCK means another watcher holds the lock, so the result is false. Any other flock
    // failure still lets this watcher run.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return errno != EWOULDBLOCK;
    }
    std::string id = std::to_string(getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, id.data(), id.size(), 0) < 0) {
        // The lock holds without the id; only --use-saver none misses this watcher.
    }
    return true;
}

std::vector<int> RunningWatchers(const std::string& display) {
    std::vector<int> pids;
    if (!display.empty()) {
        if (int pid = LockHolder(WatchLockFileName(display)); pid > 0)
            pids.push_back(pid);
        return pids;
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(platform::InstanceLockFolder(), ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(LockPrefix(), 0) == 0)
            if (int pid = LockHolder(entry.path().string()); pid > 0)
                pids.push_back(pid);
    }
    return pids;
}

int UseSaverCommand(const std::vector<std::string>& args) {
    try {
        // A first argument that starts with "--" is an option, not a saver name.
        if (args.empty() || args[0].rfind("--", 0) == 0)
            throw TUsageError("--use-saver needs a saver NAME or PATH, or none");
        if (WatchSettingsFileName().empty())
            throw TUsageError("no configuration folder: set HOME or XDG_CONFIG_HOME");
        if (args[0] == "none")
            return UseNone(args);
        TWatchSettings chosen;
        chosen.Saver = ResolveSaver(args[0]);
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--after") {
                int32_t minutes = 0;
                // Accepts 1 to 1440 minutes, which gives IdleSeconds from 60 to 86400.
                if (i + 1 >= args.size() || !platform::TryStrToInt(args[i + 1], minutes) ||
                    minutes < 1 || minutes > 1440)
                    throw TUsageError("--after needs whole minutes from 1 to 1440");
                chosen.IdleSeconds = minutes * 60;
                ++i;
            } else if (args[i] == "--lock") {
                chosen.Lock = true;
            } else {
                throw TUsageError("--use-saver: unknown argument " + args[i]);
            }
        }
        std::string settingsFile = WatchSettingsFileName();
        std::error_code ec;
        fs::create_directories(fs::path(settingsFile).parent_path(), ec);
        platform::TIniFile ini(settingsFile);
        // The three keys are written together between BeginUpdate and EndUpdate. Any exception
        // cancels the update and is reported as a failed write.
        ini.BeginUpdate();
        try {
            ini.WriteString("Watch", "Saver", chosen.Saver);
            ini.WriteInteger("Watch", "IdleSeconds", chosen.IdleSeconds);
            ini.WriteBool("Watch", "Lock", chosen.Lock);
            ini.EndUpdate();
        } catch (const std::exception&) {
            ini.CancelUpdate();
            throw std::runtime_error("cannot write " + settingsFile);
        }
        // Runs after watch.ini is written, so a failure here exits with 1 while the new settings
        // stay in place.
        WriteAutostart();

        std::string now;
        if (std::string name = WatchedDesktop(); name.empty()) {
            now = "it starts at your next login";
        } else {
            // A watcher already on this desktop sees watch.ini rewritten through its inotify watch
            // and reads it again.
            if (!RunningWatchers(name).empty())
                now = "the watcher running on " + name + " takes the change";
            else if (StartWatcher())
                now = "started the watcher on " + name;
            else
                now = "it starts at your next login (the watcher could not start now)";
        }
        std::cout << "imagesaver: " << fs::path(chosen.Saver).filename().string()
                  << " comes on after " << Minutes(chosen.IdleSeconds) << " idle"
                  << (chosen.Lock ? " and the session locks when it ends" : "")
                  << "; the watcher starts at login; " << now << "\n";
        return 0;
    } catch (const TUsageError& e) {
        std::cerr << "imagesaver: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "imagesaver: " << e.what() << "\n";
        return 1;
    }
}

} // namespace app
