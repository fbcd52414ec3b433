// Windows starts a screen saver by its own switches; the xscreensaver hack convention and its
// window options do not exist there, so the table of them is empty.
#include "app/HackMode.h"

namespace app {

const std::vector<THackOption>& HackOptionTable() {
    static const std::vector<THackOption> none;
    return none;
}

} // namespace app
