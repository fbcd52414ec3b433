/*
 * Reads and writes BMP files and decodes the device-independent bitmap (DIB) that BMP and icon
 * files share. ParseDibHeader turns a header into a DibInfo holding size, row order, bit depth,
 * channel masks and the palette. DecodeDibPixels then builds a 24-bit Bitmap from the pixel data
 * at a given offset, through DecodeRle for run-length data or a per-row loop otherwise, with
 * optional alpha for 32-bit images. LoadBmp runs both after the 14-byte file header and tags any
 * error with the file name. SaveBmp writes an uncompressed bottom-up 24-bit file through
 * WriteFileOrRemove.
 */
#include "gfx/CodecUtil.h"
#include "gfx/Codecs.h"
#include "gfx/FilePath.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace gfx {

namespace codec {

namespace {

// Values of the header's compression field; the bit-field codes are accepted only at 16 and 32
// bits.
constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiRle8 = 1;
constexpr uint32_t BiRle4 = 2;
constexpr uint32_t BiBitFields = 3;
constexpr uint32_t BiAlphaBitFields = 6;

// CoreHeaderSize is the OS/2 1.x header with 16-bit width and height; a header longer than
// InfoHeaderSize holds the bit-field masks itself.
constexpr size_t CoreHeaderSize = 12;
constexpr size_t InfoHeaderSize = 40;

// Any other size from 16 to 64 bytes is taken as an OS/2 2.x header in ParseDibHeader.
bool IsWindowsHeaderSize(uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// Scales one bit-field channel to 0..255. Masks need not be 8 bits wide or even contiguous.
struct Channel {
    uint32_t Mask = 0;
    int Shift = 0;
    uint32_t Max = 0;

    // Shift strips the trailing zero bits and Max is the mask shifted down, e.g. 0x03E0 gives
    // Shift 5 and Max 31; a zero mask leaves Max 0, so the channel reads as 0.
    explicit Channel(uint32_t mask) : Mask(mask) {
        if (mask != 0) {
            Shift = std::countr_zero(mask);
            Max = mask >> Shift;
        }
    }
    uint8_t operator()(uint32_t pixel) const {
        if (Max == 0)
            return 0;
        uint64_t v = (pixel & Mask) >> Shift;
        if (Max == 255)
            return uint8_t(v); // the usual 8-bit channel, without a division per pixel
        // Rounded rescale to 0..255: a 5-bit value of 31 gives (7905 + 15) / 31 = 255, and 16
        // gives (4080 + 15) / 31 = 132.
        return uint8_t((v * 255 + Max / 2) / Max);
    }
};

} // namespace

size_t DibRowBytes(int width, int bitCount) {
    // Bits rounded up to whole 32-bit words: width 5 at 24 bits is 120 bits, so (120 + 31) / 32 =
    // 4 words, 16 bytes.
    return size_t((uint64_t(width) * uint64_t(bitCount) + 31) / 32 * 4);
}

DibInfo ParseDibHeader(ByteView data, size_t headerPos, DibKind kind, size_t paletteLimit) {
    DibInfo info;
    uint32_t headerSize = data.U32(headerPos);
    bool core = headerSize == CoreHeaderSize;
    // OS/2 2.x headers are 16 to 64 bytes long and give some compression codes other meanings.
    bool os2v2 = !core && !IsWindowsHeaderSize(headerSize) && headerSize >= 16 && headerSize <= 64;
    if (!core && !os2v2 && !IsWindowsHeaderSize(headerSize))
        Fail("unsupported bitmap header size " + std::to_string(headerSize));
    data.Need(headerPos, headerSize, "bitmap header");

    int64_t width, height;
    uint32_t colorsUsed = 0;
    if (core) {
        // Core sizes are unsigned 16-bit, so a core image is never top-down.
        width = data.U16(headerPos + 4);
        height = data.U16(headerPos + 6);
        info.BitCount = data.U16(headerPos + 10);
    } else {
        width = data.I32(headerPos + 4);
        height = data.I32(headerPos + 8);
        info.BitCount = data.U16(headerPos + 14);
        // A 16-byte OS/2 header has no compression field and counts as plain RGB.
        info.Compression = headerSize >= 20 ? data.U32(headerPos + 16) : BiRgb;
        colorsUsed = headerSize >= 36 ? data.U32(headerPos + 32) : 0;
    }

    if (kind == DibKind::Icon) {
        // The stored height covers the colour image and the AND mask below it.
        if (height <= 0)
            Fail("bad icon height");
        // Stored 64 for a 32-row icon gives 32.
        height /= 2;
    }
    if (width <= 0 || height == 0)
        Fail("bad bitmap size");
    info.TopDown = height < 0;
    if (height < 0)
        height = -height;
    // Height is 64-bit here, so negating the most negative 32-bit height cannot overflow, and the
    // size is checked before anything is allocated.
    CheckPictureSize(width, height);
    info.Width = int(width);
    info.Height = int(height);

    const uint32_t c = info.Compression;
    const int bits = info.BitCount;
    bool valid;
    switch (bits) {
    case 1:
        valid = c == BiRgb;
        break;
    case 4:
        // Run-length data is allowed only in BMP files, never inside icons.
        valid = c == BiRgb || (c == BiRle4 && kind == DibKind::File);
        break;
    case 8:
        valid = c == BiRgb || (c == BiRle8 && kind == DibKind::File);
        break;
    case 16:
    case 32:
        // OS/2 2.x headers give these compression codes other meanings, so bit fields are refused
        // there.
        valid = c == BiRgb || (!os2v2 && (c == BiBitFields || c == BiAlphaBitFields));
        break;
    case 24:
        valid = c == BiRgb;
        break;
    default:
        valid = false;
    }
    if (!valid)
        Fail("unsupported bitmap format (" + std::to_string(bits) + " bits, compression " +
             std::to_string(c) + ")");

    size_t paletteStart = headerPos + headerSize;
    if (c == BiBitFields || c == BiAlphaBitFields) {
        int count = c == BiAlphaBitFields ? 4 : 3;
        size_t maskPos = paletteStart;
        // Headers longer than 40 bytes hold the masks at byte 40; otherwise the masks follow the
        // header and the palette starts after them, 12 bytes later for three masks.
        if (headerSize > InfoHeaderSize) {
            // Later headers hold the masks themselves, the alpha mask from 56 bytes on.
            maskPos = headerPos + InfoHeaderSize;
            count = headerSize >= 56 ? 4 : 3;
        } else {
            paletteStart += size_t(count) * 4;
        }
        for (int i = 0; i < count; ++i)
            info.Masks[i] = data.U32(maskPos + size_t(i) * 4);
    } else if (bits == 16) {
        // Without explicit masks, 16 bits means 5-5-5 and 32 bits means 8-8-8; only an icon takes
        // the top byte as alpha.
        info.Masks[0] = 0x7C00;
        info.Masks[1] = 0x03E0;
        info.Masks[2] = 0x001F;
    } else if (bits == 32) {
        info.Masks[0] = 0x00FF0000;
        info.Masks[1] = 0x0000FF00;
        info.Masks[2] = 0x000000FF;
        if (kind == DibKind::Icon)
            info.Masks[3] = 0xFF000000;
    }

    if (paletteLimit != 0 && paletteLimit < paletteStart)
        Fail("pixel data offset lies inside the header");

    const size_t entrySize = core ? 3 : 4;
    size_t stored = 0;
    if (bits <= 8) {
        // A count of 0 means the full palette for the depth, e.g. 16 entries at 4 bits.
        if (colorsUsed > 256)
            Fail("bad palette size " + std::to_string(int32_t(colorsUsed)));
        stored = colorsUsed != 0 ? colorsUsed : size_t(1) << bits;
    } else if (colorsUsed <= 256) {
        // A palette that only advises the display; skipped, never used.
        stored = colorsUsed;
    }
    info.PaletteEnd = paletteStart + stored * entrySize;
    // Entries that would run into the pixel data are dropped: a core header at 14 puts the palette
    // at 26, and a pixel offset of 74 leaves (74 - 26) / 3 = 16 entries. PaletteEnd keeps the end
    // the header claims.
    if (paletteLimit != 0 && paletteLimit < info.PaletteEnd)
        stored = (paletteLimit - paletteStart) / entrySize;

    // Always 256 entries: indices past the stored palette read as black.
    info.Palette.assign(256 * BytesPerPixel, 0);
    if (bits <= 8) {
        // Never more entries than the depth can index, so 200 claimed colours at 4 bits read 16;
        // each copy takes B, G, R and skips the fourth byte of 4-byte entries.
        size_t used = std::min(stored, size_t(1) << bits);
        data.Need(paletteStart, used * entrySize, "palette");
        for (size_t i = 0; i < used; ++i)
            std::memcpy(&info.Palette[i * BytesPerPixel], data.Data + paletteStart + i * entrySize,
                        BytesPerPixel);
    }
    return info;
}

namespace {

void DecodeRle(const DibInfo& info, ByteView data, size_t pos, Bitmap& bmp) {
    const bool rle8 = info.Compression == BiRle8;
    const int64_t w = info.Width, h = info.Height;
    // Positions are 64-bit so that runs and deltas past the edge cannot overflow; such pixels
    // are dropped, not wrapped onto the next row.
    int64_t x = 0, row = 0;
    // Every pixel advances x, even one past the right or bottom edge, which is dropped rather than
    // written.
    auto put = [&](unsigned index) {
        if (x < w && row < h) {
            // Stream row 0 is the bottom line unless the image is top-down.
            int y = info.TopDown ? int(row) : int(h - 1 - row);
            std::memcpy(bmp.ScanLine(y) + x * BytesPerPixel, &info.Palette[index * BytesPerPixel],
                        BytesPerPixel);
        }
        ++x;
    };
    for (;;) {
        if (row >= h)
            return; // every row is reached; a missing end marker does no harm then
        if (!data.Has(pos, 2))
            Fail("truncated RLE data");
        unsigned count = data.Data[pos], value = data.Data[pos + 1];
        pos += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i)
                put(rle8 ? value : ((i & 1) ? value & 15 : value >> 4));
            continue;
        }
        switch (value) {
        // A zero count escapes: 0 ends the line, 1 ends the image, 2 moves right and down by the
        // next two bytes, and higher values start an absolute run.
        case 0:
            x = 0;
            ++row;
            break;
        case 1:
            return;
        case 2:
            if (!data.Has(pos, 2))
                Fail("truncated RLE data");
            x += data.Data[pos];
            row += data.Data[pos + 1];
            pos += 2;
            break;
        default: {
            // An absolute run of value pixels is padded to an even byte count: 5 pixels at 4 bits
            // take 3 bytes, padded to 4.
            size_t bytes = rle8 ? value : (value + 1) / 2;
            size_t padded = (bytes + 1) & ~size_t(1);
            if (!data.Has(pos, padded))
                Fail("truncated RLE data");
            const uint8_t* src = data.Data + pos;
            for (unsigned i = 0; i < value; ++i)
                put(rle8 ? src[i] : ((i & 1) ? src[i / 2] & 15 : src[i / 2] >> 4));
            pos += padded;
        }
        }
    }
}

} // namespace

Bitmap DecodeDibPixels(const DibInfo& info, ByteView data, size_t pixelPos,
                       std::vector<uint8_t>* alpha) {
    const int w = info.Width, h = info.Height, bits = info.BitCount;
    if (info.Compression == BiRle4 || info.Compression == BiRle8) {
        // Each run-length step checks its own bytes, so only the start offset is checked here.
        if (pixelPos > data.Size)
            Fail("truncated pixel data");
        // Pixels that runs and deltas skip stay black.
        Bitmap bmp(w, h, 0);
        DecodeRle(info, data, pixelPos, bmp);
        return bmp;
    }

    const size_t rowBytes = DibRowBytes(w, bits);
    // Checked before the bitmap exists, so a lying header costs no memory.
    data.Need(pixelPos, rowBytes * size_t(h), "pixel data");
    Bitmap bmp(w, h);
    // Other depths leave the alpha vector untouched.
    const bool wantAlpha = alpha != nullptr && bits == 32;
    if (wantAlpha)
        alpha->assign(size_t(w) * size_t(h), 255);
    const Channel red(info.Masks[0]), green(info.Masks[1]), blue(info.Masks[2]),
        alphaChannel(info.Masks[3]);
    const uint8_t* palette = info.Palette.data();

    for (int r = 0; r < h; ++r) {
        const int y = info.TopDown ? r : h - 1 - r;
        const uint8_t* src = data.Data + pixelPos + size_t(r) * rowBytes;
        uint8_t* dst = bmp.ScanLine(y);
        switch (bits) {
        case 1:
        case 4:
        case 8: {
            // The leftmost pixel sits in the high bits: at 4 bits, x = 3 is in byte 1 with shift 8
            // - 4 * 2 = 0, its low nibble.
            const int perByte = 8 / bits;
            const unsigned mask = (1u << bits) - 1;
            for (int x = 0; x < w; ++x) {
                int shift = 8 - bits * (x % perByte + 1);
                unsigned index = (src[x / perByte] >> shift) & mask;
                std::memcpy(dst + size_t(x) * BytesPerPixel, palette + index * BytesPerPixel,
                            BytesPerPixel);
            }
            break;
        }
        case 24:
            // 24-bit rows already hold B, G, R, the Bitmap's own order.
            std::memcpy(dst, src, size_t(w) * BytesPerPixel);
            break;
        case 16:
        case 32: {
            const int step = bits / 8;
            // Alpha rows follow the bitmap's row y, not the stored row r, so flipped images keep
            // alpha aligned.
            uint8_t* alphaRow = wantAlpha ? alpha->data() + size_t(y) * size_t(w) : nullptr;
            for (int x = 0; x < w; ++x) {
                const uint8_t* s = src + size_t(x) * step;
                uint32_t px = step == 2 ? uint32_t(s[0] | (s[1] << 8))
                                        : uint32_t(s[0]) | (uint32_t(s[1]) << 8) |
                                              (uint32_t(s[2]) << 16) | (uint32_t(s[3]) << 24);
                dst[x * BytesPerPixel] = blue(px);
                dst[x * BytesPerPixel + 1] = green(px);
                dst[x * BytesPerPixel + 2] = red(px);
                if (alphaRow)
                    alphaRow[x] = alphaChannel(px);
            }
            break;
        }
        }
    }
    return bmp;
}

} // namespace codec

Bitmap LoadBmp(const std::string& path) {
    using namespace codec;
    std::vector<uint8_t> bytes = ReadPictureFile(path);
    return WithFileName(path, [&] {
        ByteView data{bytes.data(), bytes.size()};
        if (data.Size < 2 || data.Data[0] != 'B' || data.Data[1] != 'M')
            Fail("not a BMP file");
        // Byte 10 of the file header is the pixel offset; 0 falls back to the end of the palette.
        uint32_t pixelOffset = data.U32(10);
        DibInfo info = ParseDibHeader(data, 14, DibKind::File, pixelOffset);
        return DecodeDibPixels(info, data, pixelOffset != 0 ? pixelOffset : info.PaletteEnd);
    });
}

namespace codec {

void WriteFileOrRemove(const std::string& path, const std::vector<uint8_t>& bytes) {
    {
        // The stream lives in an inner scope so it is closed before a failed file is removed.
        std::ofstream out(Utf8Path(path), std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            out.close();
        }
        // Checked again after close, so an error while flushing also counts as failure.
        if (out)
            return;
    }
    // A half-written picture is worse than none.
    std::error_code ec;
    std::filesystem::remove(Utf8Path(path), ec);
    throw std::runtime_error(path + ": cannot write file");
}

} // namespace codec

void SaveBmp(const Bitmap& bmp, const std::string& path) {
    if (bmp.Empty())
        throw std::runtime_error(path + ": cannot save an empty picture");
    const size_t rowBytes = codec::DibRowBytes(bmp.Width(), 24);
    const size_t imageBytes = rowBytes * size_t(bmp.Height());
    // 14-byte file header plus 40-byte info header: 54.
    const size_t offset = 14 + codec::InfoHeaderSize;
    std::vector<uint8_t> out(offset + imageBytes, 0);
    auto put16 = [&](size_t pos, uint32_t v) {
        out[pos] = uint8_t(v);
        out[pos + 1] = uint8_t(v >> 8);
    };
    auto put32 = [&](size_t pos, uint32_t v) {
        put16(pos, v);
        put16(pos + 2, v >> 16);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, uint32_t(out.size()));
    put32(10, uint32_t(offset));
    put32(14, uint32_t(codec::InfoHeaderSize));
    put32(18, uint32_t(bmp.Width()));
    // A positive height makes the file bottom-up, hence the reversed row copy below; compression
    // at byte 30 and the colour counts stay zero.
    put32(22, uint32_t(bmp.Height()));
    put16(26, 1);
    put16(28, 24);
    put32(34, uint32_t(imageBytes));
    put32(38, 3780); // 96 dots per inch
    put32(42, 3780);
    // Only Stride bytes per row are copied, so each row's padding to rowBytes stays zero.
    for (int y = 0; y < bmp.Height(); ++y)
        std::memcpy(&out[offset + size_t(bmp.Height() - 1 - y) * rowBytes], bmp.ScanLine(y),
                    bmp.Stride());
    codec::WriteFileOrRemove(path, out);
}

} // namespace gfx
