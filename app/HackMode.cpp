// Placeholder until the show work lands.
#include "app/HackMode.h"
#include <cstring>
namespace app {
bool IsHackMode(int argc, char** argv) {
    return argc > 1 &&
           (std::strcmp(argv[1], "-root") == 0 || std::strcmp(argv[1], "-window-id") == 0);
}
int RunHackMode(int, char**) {
    return 0;
}
} // namespace app
