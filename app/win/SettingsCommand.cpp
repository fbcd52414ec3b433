// The settings entry of a Linux desktop's menu goes through a saver of the user's own; on
// Windows a saver's settings open from the display settings.
#include "app/SettingsCommand.h"

#include <iostream>

namespace app {

std::string ChosenSaver() {
    return {};
}

int SettingsCommand(const std::vector<std::string>&) {
    std::cerr << "imagesaver: --settings opens a Linux desktop's saver; this Windows build has "
                 "no such savers\n";
    return 2;
}

} // namespace app
