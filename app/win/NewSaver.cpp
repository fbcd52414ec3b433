// Savers made from folders are links beside the installed program, as xscreensaver finds
// them: a Linux desktop matter. The Windows program says so rather than doing nothing.
#include "app/NewSaver.h"

#include <iostream>

namespace app {

namespace {

int NotHere(const char* option) {
    std::cerr << "imagesaver: " << option
              << " makes savers for Linux desktops; this Windows build has no such savers\n";
    return 2;
}

} // namespace

int NewSaverCommand(const std::vector<std::string>&) {
    return NotHere("--new-saver");
}

int ListSaversCommand(const std::vector<std::string>&) {
    return NotHere("--list-savers");
}

} // namespace app
