/*
 * Loads an icon or cursor file by checking its header and directory, then ranking every entry by
 * the pixel area its image header gives, with bit depth breaking ties. The chosen entry is decoded
 * as PNG through DecodePngOver or as a DIB through DecodeDibIcon. DecodeDibIcon puts the icon over
 * the background colour, using the per-pixel alpha when any of it is non-zero and the AND mask
 * otherwise.
 */
#include "gfx/CodecUtil.h"
#include "gfx/Codecs.h"

#include <algorithm>

namespace gfx {

namespace {

using namespace codec;

// One directory entry: its image bytes, whether they are PNG, and the width times height and bit
// count read from the image's own header.
struct IconEntry {
    ByteView Data;
    bool Png = false;
    int64_t Area = 0;
    int BitCount = 0;
};

// Mixes one channel with rounding to nearest: colour 200 over back 0 at alpha 128 gives (25600 +
// 127) / 255 = 100.
uint8_t Blend(unsigned color, unsigned back, unsigned alpha) {
    return uint8_t((color * alpha + back * (255 - alpha) + 127) / 255);
}

Bitmap DecodeDibIcon(ByteView entry, TColor background) {
    DibInfo info = ParseDibHeader(entry, 0, DibKind::Icon);
    std::vector<uint8_t> alpha;
    Bitmap bmp = DecodeDibPixels(info, entry, info.PaletteEnd, &alpha);
    const int w = info.Width, h = info.Height;
    const unsigned back[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};

    // Icons whose alpha is all zero predate alpha: for them, as for shallower ones, the AND
    // mask alone says which pixels are transparent.
    const bool useAlpha =
        !alpha.empty() && std::any_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a; });
    if (useAlpha) {
        for (int y = 0; y < h; ++y) {
            uint8_t* p = bmp.ScanLine(y);
            const uint8_t* a = alpha.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x, p += BytesPerPixel)
                for (int c = 0; c < 3; ++c)
                    p[c] = Blend(p[c], back[c], a[x]);
        }
        return bmp;
    }

    // The AND mask follows the padded pixel rows, one bit per pixel. Its rows run from the bottom
    // up, so mask row 0 lands on the last scan line, and a set bit puts the background colour on
    // that pixel.
    const size_t maskPos = info.PaletteEnd + DibRowBytes(w, info.BitCount) * size_t(h);
    const size_t maskRow = DibRowBytes(w, 1);
    entry.Need(maskPos, maskRow * size_t(h), "icon mask");
    for (int row = 0; row < h; ++row) {
        const uint8_t* mask = entry.Data + maskPos + size_t(row) * maskRow;
        uint8_t* p = bmp.ScanLine(h - 1 - row);
        for (int x = 0; x < w; ++x)
            if ((mask[x / 8] >> (7 - x % 8)) & 1)
                for (int c = 0; c < 3; ++c)
                    p[x * BytesPerPixel + c] = uint8_t(back[c]);
    }
    return bmp;
}

} // namespace

Bitmap LoadIco(const std::string& path, TColor background) {
    std::vector<uint8_t> bytes = ReadPictureFile(path);
    return WithFileName(path, [&] {
        ByteView data{bytes.data(), bytes.size()};
        // Type 1 is an icon, 2 a cursor; both hold the same images.
        if (data.U16(0) != 0 || (data.U16(2) != 1 && data.U16(2) != 2))
            Fail("not an icon file");
        const size_t count = data.U16(4);
        if (count == 0)
            Fail("icon file holds no images");
        data.Need(6, count * 16, "icon directory");

        // The directory's own size fields are often wrong (0 means 256, colour counts are
        // unreliable), so entries are ranked by the headers of their images.
        IconEntry best;
        bool found = false;
        for (size_t i = 0; i < count; ++i) {
            const size_t dir = 6 + i * 16;
            IconEntry entry;
            // Each 16-byte directory record holds the image's byte size at offset 8 and its file
            // offset at 12.
            entry.Data = data.Sub(data.U32(dir + 12), data.U32(dir + 8));
            int width = 0, height = 0;
            if (IsPng(entry.Data)) {
                entry.Png = true;
                PngHeaderInfo(entry.Data, width, height, entry.BitCount);
            } else {
                DibInfo info = ParseDibHeader(entry.Data, 0, DibKind::Icon);
                width = info.Width;
                height = info.Height;
                entry.BitCount = info.BitCount;
            }
            entry.Area = int64_t(width) * height;
            // Only a strictly larger area or depth replaces the best, so on a full tie the
            // earliest entry wins.
            if (!found || entry.Area > best.Area ||
                (entry.Area == best.Area && entry.BitCount > best.BitCount)) {
                best = entry;
                found = true;
            }
        }
        return best.Png ? DecodePngOver(best.Data, background)
                        : DecodeDibIcon(best.Data, background);
    });
}

} // namespace gfx
