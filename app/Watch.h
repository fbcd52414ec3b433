#pragma once
// The idle watcher: --use-saver chooses the saver that comes on by itself and when, --watch
// is the watcher that starts it after the user has been idle.

#include <ostream>
#include <string>
#include <vector>

namespace app {

// The watcher's settings, section "Watch" of watch.ini in the configuration folder.
struct TWatchSettings {
    std::string Saver;     // the saver program's path
    int IdleSeconds = 600; // at least 1
    bool Lock = false;     // lock the session when the show ends
};

// $XDG_CONFIG_HOME (else ~/.config), ending in "/"; empty when neither names a folder.
std::string ConfigHome();
// ConfigHome() + "imagesaver/watch.ini".
std::string WatchSettingsFileName();
// ConfigHome() + "autostart/imagesaver-watch.desktop".
std::string WatchAutostartFileName();
// False when the file is missing or names no saver.
bool ReadWatchSettings(const std::string& fileName, TWatchSettings& settings);

// True when the watcher follows a Wayland compositor ($WAYLAND_DISPLAY set, unless
// IMAGESAVER_BACKEND=x11 asks for the X server): under Wayland the X server sees only the
// input that goes to X programs.
bool WatchesWayland();
// The desktop a watcher started now would watch: $WAYLAND_DISPLAY or the X display without its
// screen; empty when there is none.
std::string WatchedDesktop();

// The lock that keeps one watcher per display: a file named after the user and the display.
std::string WatchLockFileName(const std::string& display);
// Takes the lock for this process (written into the file as its id); false when another
// watcher holds it. The lock lasts until the process ends.
bool AcquireWatchLock(const std::string& display);
// The process ids of this user's running watchers on every display (display "") or one.
std::vector<int> RunningWatchers(const std::string& display);

// One argument of a desktop entry's Exec key, quoted and escaped as the entry format asks.
std::string DesktopExecArgument(const std::string& arg);

// The lines of --help about them.
void PrintWatchHelp(std::ostream& out);

// args exclude the option itself.
int UseSaverCommand(const std::vector<std::string>& args);
int WatchCommand(const std::vector<std::string>& args);

} // namespace app
