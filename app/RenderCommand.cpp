// Placeholder until headless rendering lands.
#include "app/LongOptions.h"
#include <iostream>
namespace app {
int RenderCommand(const std::vector<std::string>&) {
    std::cerr << "imagesaver: --render is not available yet\n";
    return 2;
}
int GalleryCommand(const std::vector<std::string>&) {
    std::cerr << "imagesaver: --gallery is not available yet\n";
    return 2;
}
} // namespace app
