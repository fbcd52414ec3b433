// Fuzz target: the EXIF reader on arbitrary bytes (with and without the "Exif" header in
// front), and turning a small picture by whatever orientation it reads. It never raises.

#include "gfx/Exif.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gfx::ExifInfo info = gfx::ParseExif(data, size);
    std::vector<uint8_t> withHeader = {'E', 'x', 'i', 'f', 0, 0};
    withHeader.insert(withHeader.end(), data, data + size);
    gfx::ExifInfo info2 = gfx::ParseExif(withHeader.data(), withHeader.size());
    for (int o : {info.Orientation, info2.Orientation}) {
        if (o < 1 || o > 8)
            std::abort();
        gfx::Bitmap turned = gfx::ApplyOrientation(gfx::Bitmap(3, 2, 0), o);
        if (turned.Width() * turned.Height() != 6)
            std::abort();
    }
    return 0;
}
