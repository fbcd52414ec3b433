// Fuzz target: the HEIC/HEIF reader on arbitrary bytes. It must return a picture within the pixel
// limit or raise an error; anything else (a crash, a hang, a sanitizer report) is a fault.

#include "gfx/ColorProfile.h"
#include "gfx/Heif.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

// Colours managed, so an embedded profile goes through lcms2 too.
const gfx::ColorOptions& Colors() {
    static const gfx::ColorOptions colors{.Manage = true};
    return colors;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        gfx::Bitmap b = gfx::DecodeHeifProfiled(data, size, gfx::RGB(1, 2, 3), Colors());
        if (int64_t(b.Width()) * b.Height() > gfx::MaxPicturePixels)
            std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
