// --export writes a video through a Linux encoder process; the Windows program says plainly
// that it lacks it.
#include "app/LongOptions.h"

#include <iostream>

namespace app {

int ExportCommand(const std::vector<std::string>&) {
    std::cerr << "imagesaver: --export is not in this Windows build\n";
    return 2;
}

} // namespace app
