// One picture reader on arbitrary bytes; which one is chosen at build time (FUZZ_READER).
// Every outcome but a decoded bitmap or a std::exception is a fault.
#include "FuzzSupport.h"
#include "gfx/Codecs.h"
#include "gfx/ColorProfile.h"

#include <cstdlib>
#include <exception>

namespace {

[[maybe_unused]] constexpr gfx::TColor Background = gfx::RGB(12, 34, 56);

gfx::Bitmap Read(const std::string& path) {
#if FUZZ_READER == 1
    // Colours managed, so an embedded profile (CMYK too) goes through lcms2.
    static const gfx::ColorOptions colors{.Manage = true};
    gfx::JpegDecodeOptions options;
    options.Color = &colors;
    return gfx::LoadJpegEx(path, options).Picture;
#elif FUZZ_READER == 2
    return gfx::LoadGif(path, Background);
#elif FUZZ_READER == 3
    return gfx::LoadBmp(path);
#elif FUZZ_READER == 4
    return gfx::LoadIco(path, Background);
#else
#error FUZZ_READER must name a reader
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzsupport::MemoryFile file("picture");
#if FUZZ_READER == 2
    if (fuzzsupport::HugeGifScreen(data, size))
        return 0;
#elif FUZZ_READER == 3
    if (fuzzsupport::HugeBmp(data, size))
        return 0;
#endif
    try {
        gfx::Bitmap b = Read(file.Hold(data, size));
        // A decoded picture has a size and every row is readable.
        if (b.Width() <= 0 || b.Height() <= 0)
            std::abort();
        volatile uint8_t sink = 0;
        for (int y = 0; y < b.Height(); ++y)
            sink = sink ^ b.ScanLine(y)[0] ^ b.ScanLine(y)[b.Width() * 3 - 1];
    } catch (const std::exception&) {
    }
    return 0;
}
