// Windows starts its screen savers by itself: the idle watcher is for X11 desktops. The
// Windows program says so rather than doing nothing.
#include "app/Watch.h"

#include <iostream>

namespace app {

namespace {

int NotHere(const char* option) {
    std::cerr << "imagesaver: " << option
              << " is for Linux desktops; Windows starts the chosen screen saver itself\n";
    return 2;
}

} // namespace

void PrintWatchHelp(std::ostream&) {}

int UseSaverCommand(const std::vector<std::string>&) {
    return NotHere("--use-saver");
}

int WatchCommand(const std::vector<std::string>&) {
    return NotHere("--watch");
}

} // namespace app
