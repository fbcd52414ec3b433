// Placeholder until scrambled pictures land.
#include "app/LongOptions.h"
#include <iostream>
namespace app {
int ScrambleCommand(const std::vector<std::string>&) {
    std::cerr << "imagesaver: --scramble is not available yet\n";
    return 2;
}
} // namespace app
