// Windows keeps display profiles in its colour system, which this build does not read yet:
// pictures are converted to sRGB there.
#include "platform/ui/DisplayProfile.h"

namespace platform::ui {

std::vector<uint8_t> DisplayColorProfile(const gfx::Rect&) {
    return {};
}

} // namespace platform::ui
