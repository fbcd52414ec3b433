// A scrambled picture as the show reads one: descrambled into a scratch file, then decoded by
// the reader its extension names. The first input byte picks the reader, the rest is the file.
#include "FuzzSupport.h"
#include "gfx/Codecs.h"
#include "show/ScrambledPicture.h"

#include <algorithm>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzsupport::MemoryFile scrambled("scrambled");
    static fuzzsupport::MemoryFile plain("plain");
    if (size < 1)
        return 0;
    const uint8_t reader = data[0] % 4;
    uint8_t head[26] = {};
    const size_t headSize = std::min(sizeof head, size - 1);
    for (size_t i = 0; i < headSize; ++i)
        head[i] = data[1 + i] ^ show::ScrambleMask;
    if ((reader == 1 && fuzzsupport::HugeGifScreen(head, headSize)) ||
        (reader == 2 && fuzzsupport::HugeBmp(head, headSize)))
        return 0;
    try {
        show::UnscrambleFile(scrambled.Hold(data + 1, size - 1), plain.Path());
        const gfx::TColor background = gfx::RGB(1, 2, 3);
        switch (reader) {
        case 0:
            gfx::LoadJpeg(plain.Path());
            break;
        case 1:
            gfx::LoadGif(plain.Path(), background);
            break;
        case 2:
            gfx::LoadBmp(plain.Path());
            break;
        default:
            gfx::LoadIco(plain.Path(), background);
            break;
        }
    } catch (const std::exception&) {
    }
    return 0;
}
