#pragma once
// Helpers the picture codecs share: reading a whole file with its size checked, bounds-checked
// little-endian access to a byte buffer, the device-independent bitmap decoder that both BMP
// and ICO files hold, and decoding a PNG image held in memory.

#include "gfx/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace gfx {
struct ColorOptions;
}

namespace gfx::codec {

// Raised for any malformed input; the public loaders prefix it with the file name.
class CorruptPicture : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void Fail(const std::string& why) {
    throw CorruptPicture(why);
}

// The whole content of a regular, non-empty file no larger than any picture we accept could
// need. Folders, devices, missing and empty files raise an error.
std::vector<uint8_t> ReadPictureFile(const std::string& path);
// The same file opened for reading piece by piece, with its size.
std::ifstream OpenPictureFile(const std::string& path, uint64_t& size);

// Writes the whole file, or removes what was written and raises an error.
void WriteFileOrRemove(const std::string& path, const std::vector<uint8_t>& bytes);

// Runs decode(), turning any error except PictureTooLarge into one that names the file.
template <class F> auto WithFileName(const std::string& path, F&& decode) -> decltype(decode()) {
    try {
        return decode();
    } catch (const PictureTooLarge&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

// A read-only view of bytes whose accessors refuse to reach past the end.
struct ByteView {
    const uint8_t* Data = nullptr;
    size_t Size = 0;

    bool Has(size_t pos, size_t count) const { return pos <= Size && count <= Size - pos; }
    void Need(size_t pos, size_t count, const char* what) const {
        if (!Has(pos, count))
            Fail(std::string("truncated ") + what);
    }
    uint8_t U8(size_t pos) const {
        Need(pos, 1, "header");
        return Data[pos];
    }
    uint16_t U16(size_t pos) const {
        Need(pos, 2, "header");
        return uint16_t(Data[pos] | (Data[pos + 1] << 8));
    }
    uint32_t U32(size_t pos) const {
        Need(pos, 4, "header");
        return uint32_t(Data[pos]) | (uint32_t(Data[pos + 1]) << 8) |
               (uint32_t(Data[pos + 2]) << 16) | (uint32_t(Data[pos + 3]) << 24);
    }
    int32_t I32(size_t pos) const { return int32_t(U32(pos)); }
    ByteView Sub(size_t pos, size_t count) const {
        Need(pos, count, "data");
        return {Data + pos, count};
    }
};

// What a DIB header says, with the palette already read. Width and Height are positive;
// Height counts the rows of the colour image only (an icon's AND mask is not included).
struct DibInfo {
    int Width = 0;
    int Height = 0;
    bool TopDown = false;
    int BitCount = 0;
    uint32_t Compression = 0;
    uint32_t Masks[4] = {};       // red, green, blue, alpha
    std::vector<uint8_t> Palette; // B, G, R per entry
    size_t PaletteEnd = 0;        // offset just past the palette, where pixels usually start
};

enum class DibKind { File, Icon };

// Parses the header starting at headerPos. For an icon the stored height covers the colour
// image and the AND mask; only RGB and bit-field encodings are allowed there. paletteLimit,
// when non-zero, is where the pixel data begins: palette entries at or beyond it do not
// exist (old OS/2 files store fewer entries than their bit depth allows).
DibInfo ParseDibHeader(ByteView data, size_t headerPos, DibKind kind, size_t paletteLimit = 0);

// Bytes per stored row: bits padded to a multiple of 32.
size_t DibRowBytes(int width, int bitCount);

// Decodes the colour image whose pixels start at pixelPos. When alpha is given and the image
// has 32 bits per pixel, it receives one alpha byte per pixel in the bitmap's row order.
Bitmap DecodeDibPixels(const DibInfo& info, ByteView data, size_t pixelPos,
                       std::vector<uint8_t>* alpha = nullptr);

// True when the bytes start with the PNG signature.
bool IsPng(ByteView data);
// Width, height and bits per pixel of a PNG from its header, without decoding it.
void PngHeaderInfo(ByteView data, int& width, int& height, int& bitsPerPixel);
// Decodes a PNG held in memory, its transparency composed over background; with color, its
// colours converted by its iCCP, sRGB or gAMA and cHRM chunks.
Bitmap DecodePngOver(ByteView data, TColor background, const ColorOptions* color = nullptr);

} // namespace gfx::codec
