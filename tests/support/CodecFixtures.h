/*
 * Builds picture files in memory for the codec tests and gives each test a scratch folder to write
 * them to. ScratchDir names its folder by process id and test name and writes byte vectors there,
 * optionally cut short. ByteWriter assembles little-endian headers: MakeDib lays out a DIB,
 * MakeBmp wraps it in a file header, and MakeIco packs DIBs or MakePngRgba output behind an icon
 * directory. MakePngRgba, MakeJpeg and MakeGif go through libpng, libjpeg and giflib. ExpectPixels
 * compares a decoded bitmap with rows of expected colours.
 */
#pragma once
// Picture files made inside the tests: JPEG and GIF through the real encoders, BMP, ICO and
// PNG as bytes laid out here, plus a scratch folder to write them to.

#include "gfx/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace codectest {

using Bytes = std::vector<uint8_t>;
using gfx::TColor;

// Olive and Teal mix 128 with 0, giving mid-level channels beside the all-or-nothing ones.
constexpr TColor Black = gfx::RGB(0, 0, 0);
constexpr TColor White = gfx::RGB(255, 255, 255);
constexpr TColor Red = gfx::RGB(255, 0, 0);
constexpr TColor Green = gfx::RGB(0, 255, 0);
constexpr TColor Blue = gfx::RGB(0, 0, 255);
constexpr TColor Yellow = gfx::RGB(255, 255, 0);
constexpr TColor Olive = gfx::RGB(128, 128, 0);
constexpr TColor Teal = gfx::RGB(0, 128, 128);

// A folder of its own per test, removed afterwards.
class ScratchDir {
public:
    // Parameterized test names contain '/', which would otherwise create nested folders, so it is
    // replaced. Outside a test the name part is "x". A folder left over under the same name is
    // removed first.
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("imagesaver-codec-") + std::to_string(::getpid()) + "-" +
                           (info ? info->name() : "x");
        for (char& c : name)
            if (c == '/')
                c = '_';
        FPath = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    std::string Path(const std::string& name) const { return (FPath / name).string(); }
    // Length caps how many bytes are written, so a test can store a truncated file: length 10 on a
    // 100-byte vector writes the first 10. The default writes everything. A failed write throws;
    // otherwise the full path is returned.
    std::string Write(const std::string& name, const Bytes& bytes, size_t length = SIZE_MAX) const {
        std::string path = Path(name);
        // A fresh file each time: truncating one that has data makes ext4 flush it to disk,
        // which would slow the loops that rewrite a file thousands of times.
        std::filesystem::remove(path);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  std::streamsize(std::min(length, bytes.size())));
        if (!out)
            throw std::runtime_error("cannot write " + path);
        return path;
    }

private:
    std::filesystem::path FPath;
};

// A file that cannot be opened yields an empty vector.
inline Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian byte writer for hand-made headers.
struct ByteWriter {
    Bytes Out;
    // Only the low 8 bits of v are kept.
    ByteWriter& U8(unsigned v) {
        Out.push_back(uint8_t(v));
        return *this;
    }
    // The low byte goes first: U16(0x1234) appends 0x34 then 0x12.
    ByteWriter& U16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    ByteWriter& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    ByteWriter& Raw(const Bytes& b) {
        Out.insert(Out.end(), b.begin(), b.end());
        return *this;
    }
    // Put32 overwrites four bytes already written, for a field known only once later bytes exist.
    // pos + 3 must lie inside Out.
    void Put32(size_t pos, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            Out[pos + i] = uint8_t(v >> (8 * i));
    }
};

// Rows of expected colours, top row first.
using Pixels = std::vector<std::vector<TColor>>;

// The size checks are ASSERTs, so a mismatch returns before pixels are indexed out of range. An
// empty expected list means a 0 by 0 bitmap.
inline void ExpectPixels(const gfx::Bitmap& bmp, const Pixels& expected) {
    ASSERT_EQ(bmp.Height(), int(expected.size()));
    ASSERT_EQ(bmp.Width(), expected.empty() ? 0 : int(expected[0].size()));
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            EXPECT_EQ(bmp.Pixel(x, y), expected[y][x]) << "at (" << x << ", " << y << ")";
}

// ---------------------------------------------------------------------------------------------
// BMP

struct BmpLayout {
    uint32_t HeaderSize = 40; // 12 is the OS/2 core header
    int32_t Width = 0;
    int32_t Height = 0; // negative: top-down
    uint16_t BitCount = 24;
    uint32_t Compression = 0;
    std::vector<TColor> Palette = {};
    int64_t ColorsUsed = -1;          // -1: the palette's length
    std::vector<uint32_t> Masks = {}; // written after a 40-byte header, inside longer ones
    Bytes Pixels = {};                // stored rows, padding included
};

// The DIB without its file header, as an icon stores it (Height then covers the AND mask).
inline Bytes MakeDib(const BmpLayout& s) {
    ByteWriter w;
    // The core header has only 16-bit width and height, planes and bit count; its palette entries
    // are three bytes, as the loop below keeps.
    if (s.HeaderSize == 12) {
        w.U32(12).U16(uint16_t(s.Width)).U16(uint16_t(s.Height)).U16(1).U16(s.BitCount);
    } else {
        // The image size field is the stored pixel bytes, and resolution is 2835 pixels per metre
        // on both axes. Colours used falls back to the palette length, and the important-colours
        // field is 0.
        w.U32(s.HeaderSize).U32(uint32_t(s.Width)).U32(uint32_t(s.Height)).U16(1).U16(s.BitCount);
        w.U32(s.Compression).U32(uint32_t(s.Pixels.size())).U32(2835).U32(2835);
        w.U32(uint32_t(s.ColorsUsed < 0 ? int64_t(s.Palette.size()) : s.ColorsUsed)).U32(0);
        // For headers longer than 40 bytes, the masks sit inside the header and zeros pad it to
        // HeaderSize. HeaderSize 108 with three masks gives 40 + 12 bytes, then 56 zeros. With
        // exactly 40, the masks follow the header instead.
        for (size_t i = 0; s.HeaderSize > 40 && i < s.Masks.size(); ++i)
            w.U32(s.Masks[i]);
        while (w.Out.size() < s.HeaderSize)
            w.U8(0);
        for (size_t i = 0; s.HeaderSize == 40 && i < s.Masks.size(); ++i)
            w.U32(s.Masks[i]);
    }
    // Palette entries are stored blue, green, red, plus a zero byte except in the core header.
    for (TColor c : s.Palette) {
        w.U8(gfx::GetBValue(c)).U8(gfx::GetGValue(c)).U8(gfx::GetRValue(c));
        if (s.HeaderSize != 12)
            w.U8(0);
    }
    w.Raw(s.Pixels);
    return w.Out;
}

// The 14-byte file header holds 'BM', the file size, reserved zeros and the pixel offset. The
// offset counts header, palette and masks: a 40-byte header, two colours (8 bytes) and 8 pixel
// bytes give a 56-byte DIB and an offset of 14 + 56 - 8 = 62.
inline Bytes MakeBmp(const BmpLayout& s) {
    Bytes dib = MakeDib(s);
    size_t pixelsAt = 14 + dib.size() - s.Pixels.size();
    ByteWriter w;
    w.U8('B').U8('M').U32(uint32_t(14 + dib.size())).U32(0).U32(uint32_t(pixelsAt)).Raw(dib);
    return w.Out;
}

// ---------------------------------------------------------------------------------------------
// ICO

struct IconImage {
    Bytes Data = {}; // a DIB (height doubled, AND mask after the colour rows) or a whole PNG file
    int DirWidth = 0, DirHeight = 0, DirBits = 0; // what the directory claims
};

// The layout is a 6-byte header (reserved 0, type 1, count), then one 16-byte entry per image,
// then the data in the same order. With two images, the first starts at 6 + 32 = 38 and the second
// after it. Sizes keep their low 8 bits, so 256 is stored as 0.
inline Bytes MakeIco(const std::vector<IconImage>& images) {
    ByteWriter w;
    w.U16(0).U16(1).U16(unsigned(images.size()));
    size_t offset = 6 + 16 * images.size();
    for (const IconImage& image : images) {
        w.U8(image.DirWidth & 0xFF).U8(image.DirHeight & 0xFF).U8(0).U8(0);
        w.U16(1).U16(unsigned(image.DirBits)).U32(uint32_t(image.Data.size()));
        w.U32(uint32_t(offset));
        offset += image.Data.size();
    }
    for (const IconImage& image : images)
        w.Raw(image.Data);
    return w.Out;
}

// ---------------------------------------------------------------------------------------------
// PNG, written with libpng from 8-bit RGBA rows

inline Bytes MakePngRgba(int width, int height, const Bytes& rgba) {
    // The simplified API needs a zeroed struct with its version set. The first call, with a null
    // buffer, only reports the size; the second writes into a buffer of that size. Stride 0 means
    // packed rows of width * 4 bytes.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("png sizing failed");
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("png write failed");
    out.resize(size);
    return out;
}

// ---------------------------------------------------------------------------------------------
// JPEG, written with libjpeg

struct JpegInput {
    int Width = 0;
    int Height = 0;
    int Components = 3;            // 1 grey, 3 RGB, 4 CMYK (stored inverted, Adobe style)
    J_COLOR_SPACE Space = JCS_RGB; // of the samples handed to the encoder
    int Quality = 90;
    int HSampling = 1; // luma sampling factors: 2,2 gives 4:2:0
    int VSampling = 1;
    bool Progressive = false;
    Bytes Samples = {}; // Width * Height * Components, top row first
};

inline Bytes MakeJpeg(const JpegInput& s) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(s.Width);
    cinfo.image_height = JDIMENSION(s.Height);
    cinfo.input_components = s.Components;
    cinfo.in_color_space = s.Space;
    // The defaults depend on in_color_space, so it is set first. Quality and, for three
    // components, the first component's sampling factors then override those defaults.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, s.Quality, TRUE);
    if (s.Components == 3) {
        cinfo.comp_info[0].h_samp_factor = s.HSampling;
        cinfo.comp_info[0].v_samp_factor = s.VSampling;
    }
    if (s.Progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Rows are fed one at a time: a 10-pixel RGB image has a stride of 30, so row 2 starts at byte
    // 60. The const_cast only satisfies libjpeg's non-const row type.
    const size_t stride = size_t(s.Width) * size_t(s.Components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(s.Samples.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out before the compressor is destroyed, and the buffer from
    // jpeg_mem_dest is then freed with free.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// ---------------------------------------------------------------------------------------------
// GIF, written with giflib's encoder

struct GifFrame {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Interlace = false;
    std::vector<TColor> LocalTable = {}; // empty: none
    int Transparent = -1;
    Bytes Indices = {}; // Width * Height, top row first
};

struct GifLayout {
    int ScreenWidth = 0, ScreenHeight = 0;
    std::vector<TColor> GlobalTable = {}; // length a power of two, or empty
    std::vector<GifFrame> Frames = {};
};

// giflib calls this with UserData set to the Bytes given to EGifOpen, and returning length reports
// every byte taken.
inline int GifCollect(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Map stays null for an empty list, which the descriptor calls take as no colour table. A
// non-empty list must have a power-of-two length.
struct GifMap {
    ColorMapObject* Map = nullptr;
    explicit GifMap(const std::vector<TColor>& colours) {
        if (colours.empty())
            return;
        std::vector<GifColorType> c;
        for (TColor t : colours)
            c.push_back({gfx::GetRValue(t), gfx::GetGValue(t), gfx::GetBValue(t)});
        Map = GifMakeMapObject(int(c.size()), c.data());
    }
    ~GifMap() { GifFreeMapObject(Map); }
};

inline Bytes MakeGif(const GifLayout& s) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifCollect, &error);
    if (!gif)
        throw std::runtime_error("EGifOpen failed");
    // The GIF89 header is selected so the graphics control extensions below are valid.
    EGifSetGifVersion(gif, true);
    GifMap global(s.GlobalTable);
    auto check = [&](int rc) {
        if (rc == GIF_ERROR)
            throw std::runtime_error("giflib encode error " + std::to_string(gif->Error));
    };
    check(EGifPutScreenDesc(gif, s.ScreenWidth, s.ScreenHeight, 8, 0, global.Map));
    for (const GifFrame& f : s.Frames) {
        // A transparent frame gets a graphics control extension ahead of its image descriptor,
        // carrying the index with unspecified disposal and zero delay.
        if (f.Transparent >= 0) {
            GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, f.Transparent};
            GifByteType ext[4];
            size_t n = EGifGCBToExtension(&gcb, ext);
            check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext));
        }
        GifMap local(f.LocalTable);
        check(EGifPutImageDesc(gif, f.Left, f.Top, f.Width, f.Height, f.Interlace, local.Map));
        std::vector<int> order;
        // EGifPutLine stores rows in the order given, so interlaced frames are fed in the four
        // passes. Height 5 gives rows 0, 4, 2, 1, 3.
        if (f.Interlace) {
            const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < f.Height; y += step[pass])
                    order.push_back(y);
        } else {
            for (int y = 0; y < f.Height; ++y)
                order.push_back(y);
        }
        for (int y : order) {
            // Each row is the Width indices starting at y * Width.
            Bytes row(f.Indices.begin() + y * f.Width, f.Indices.begin() + (y + 1) * f.Width);
            check(EGifPutLine(gif, row.data(), f.Width));
        }
    }
    // Closing writes the trailer into out; a failure throws rather than returning a cut-off file.
    if (EGifCloseFile(gif, &error) == GIF_ERROR)
        throw std::runtime_error("EGifCloseFile failed");
    return out;
}

} // namespace codectest
