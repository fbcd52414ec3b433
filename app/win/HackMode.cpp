// Windows starts a screen saver by its own switches; the xscreensaver hack convention and its
// window options do not exist there, so the table of them is empty and no command line is a
// hack's.
#include "app/HackMode.h"

namespace app {

const std::vector<THackOption>& HackOptionTable() {
    static const std::vector<THackOption> none;
    return none;
}

bool IsHackMode(int, char**) {
    return false;
}

bool ParseHackOptions(const std::vector<std::string>&, THackOptions&, std::string&) {
    return true;
}

int RunHackMode(int, char**) {
    return 0;
}

} // namespace app
