// Placeholder dispatcher; the foundation work fills in --help, --version and --dump-settings.
#include "app/LongOptions.h"

#include <cstring>
#include <iostream>

namespace app {

bool IsLongOption(int argc, char** argv) {
    return argc > 1 && std::strncmp(argv[1], "--", 2) == 0;
}

int DumpSettingsCommand(const std::vector<std::string>&) {
    return 2;
}

int RunLongOption(int argc, char** argv) {
    std::vector<std::string> rest(argv + 2, argv + argc);
    std::string opt = argv[1];
    if (opt == "--render")
        return RenderCommand(rest);
    if (opt == "--gallery")
        return GalleryCommand(rest);
    if (opt == "--scramble")
        return ScrambleCommand(rest);
    if (opt == "--dump-settings")
        return DumpSettingsCommand(rest);
    std::cerr << "imagesaver: unknown option " << opt << "\n";
    return 2;
}

} // namespace app
