/*
 * Decodes PNG data into a Bitmap composed over a background colour, and encodes Bitmaps as 8-bit
 * RGB PNG files. PngState is shared with libpng's callbacks: it holds the input and read position,
 * the output vector and the last error message. PngError stores that message and longjmps back
 * into whichever setjmp helper is running, whose false return the caller turns into an exception.
 * Decoding checks the header by hand, lets libpng turn every colour type into RGBA rows,
 * optionally converts colours in place, then blends over the background.
 */
#include "gfx/CodecUtil.h"
#include "gfx/Codecs.h"
#include "gfx/ColorProfile.h"

#include <csetjmp>
#include <cstring>
#include <memory>

#include <png.h>

namespace gfx {

namespace codec {

namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores integers big-endian, so bytes 00 00 00 0D read as 13, the length of an IHDR chunk.
uint32_t Be32(ByteView data, size_t pos) {
    data.Need(pos, 4, "PNG header");
    const uint8_t* p = data.Data + pos;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Shared by reading and writing: libpng reports errors here, and the message is kept for the
// exception thrown once control is back in C++.
struct PngState {
    ByteView Input;
    size_t Pos = 0;
    std::vector<uint8_t>* Output = nullptr;
    bool OutOfMemory = false;
    // Messages longer than the buffer are cut short by snprintf, not overflowed.
    char Message[200] = {};
};

PngState& StateOf(png_structp png) {
    return *static_cast<PngState*>(png_get_error_ptr(png));
}

// Control never returns to libpng here: png_longjmp lands in the setjmp of the helper currently
// running.
[[noreturn]] void PngError(png_structp png, png_const_charp message) {
    std::snprintf(StateOf(png).Message, sizeof StateOf(png).Message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop reading or writing.
void PngWarning(png_structp, png_const_charp) {}

// A request past the end of the input goes through png_error, so a truncated file fails the decode
// instead of reading beyond the buffer.
void PngRead(png_structp png, png_bytep out, size_t length) {
    PngState& state = *static_cast<PngState*>(png_get_io_ptr(png));
    if (!state.Input.Has(state.Pos, length))
        png_error(png, "truncated PNG data");
    std::memcpy(out, state.Input.Data + state.Pos, length);
    state.Pos += length;
}

void PngWrite(png_structp png, png_bytep data, size_t length) {
    PngState& state = *static_cast<PngState*>(png_get_io_ptr(png));
    try {
        // A throwing insert, such as on exhausted memory, only sets the flag, and the error is
        // raised below.
        state.Output->insert(state.Output->end(), data, data + length);
    } catch (...) {
        state.OutOfMemory = true;
    }
    // Outside the handler: jumping out of a catch block would leak the exception.
    if (state.OutOfMemory)
        png_error(png, "out of memory");
}

// Nothing to flush: the output is a vector written to the file after encoding.
void PngFlush(png_structp) {}

// Functions that may longjmp hold no C++ objects (see the JPEG decoder for why).
bool ReadPngHeader(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    // Everything becomes 8-bit RGBA, so one composing loop serves every colour type.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // With interlace handling on, png_read_image runs every pass itself.
    png_set_interlace_handling(png);
    // Makes rowbytes reflect the transforms above; the layout check after this call depends on it.
    png_read_update_info(png, info);
    return true;
}

bool ReadPngImage(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    // Reads the chunks after the image data, so damage there also fails the decode.
    png_read_end(png, nullptr);
    return true;
}

bool WritePngImage(png_structp png, png_infop info, const Bitmap* bmp) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, png_uint_32(bmp->Width()), png_uint_32(bmp->Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The Bitmap's rows are B,G,R; this makes libpng take them in that order.
    png_set_bgr(png);
    for (int y = 0; y < bmp->Height(); ++y)
        png_write_row(png, bmp->ScanLine(y));
    png_write_end(png, info);
    return true;
}

// What the chunks read so far say about the picture's colours: an ICC profile first, then
// the sRGB chunk, then gamma and chromaticities together.
SourceColor ColorOf(png_structp png, png_infop info) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    // A profile that is absent or empty falls through to the sRGB chunk.
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile && length)
        return SourceColor::FromIcc(std::vector<uint8_t>(profile, profile + length));
    if (png_get_valid(png, info, PNG_INFO_sRGB))
        return {SourceColor::Kind::Srgb, {}};
    double gamma = 0, xy[8] = {};
    // Gamma without chromaticities, or the reverse, leaves the picture untagged.
    if (png_get_gAMA(png, info, &gamma) &&
        png_get_cHRM(png, info, &xy[0], &xy[1], &xy[2], &xy[3], &xy[4], &xy[5], &xy[6], &xy[7]))
        return ColorFromChromaticities(xy, gamma);
    return {};
}

} // namespace

bool IsPng(ByteView data) {
    return data.Has(0, 8) && std::memcmp(data.Data, PngSignature, 8) == 0;
}

void PngHeaderInfo(ByteView data, int& width, int& height, int& bitsPerPixel) {
    // The signature is followed by the IHDR chunk: length at byte 8 (must be 13), type at 12,
    // width at 16, height at 20, depth at 24, colour type at 25.
    if (!IsPng(data) || Be32(data, 8) != 13 || !data.Has(12, 4) ||
        std::memcmp(data.Data + 12, "IHDR", 4) != 0)
        Fail("bad PNG header");
    uint32_t w = Be32(data, 16), h = Be32(data, 20);
    // PNG allows each side up to 2^31 - 1.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        Fail("bad PNG size");
    CheckPictureSize(w, h);
    int depth = data.U8(24), colorType = data.U8(25);
    // Type 2 (RGB) has 3 channels, 4 (gray and alpha) 2, 6 (RGBA) 4, and gray or palette 1; 16-bit
    // RGBA gives 64 bits a pixel.
    int channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
    width = int(w);
    height = int(h);
    bitsPerPixel = depth * channels;
}

Bitmap DecodePngOver(ByteView data, TColor background, const ColorOptions* color) {
    int width = 0, height = 0, bits = 0;
    PngHeaderInfo(data, width, height, bits); // refuses oversized pictures before libpng runs

    PngState state;
    state.Input = data;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
    if (png == nullptr)
        Fail("cannot start the PNG decoder");
    png_infop info = png_create_info_struct(png);
    // The guard holds references, so the destroy call nulls the caller's pointers, and it runs on
    // every Fail thrown below; a null info is not passed on.
    struct Guard {
        png_structp& Png;
        png_infop& Info;
        ~Guard() { png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr); }
    } guard{png, info};
    if (info == nullptr)
        Fail("cannot start the PNG decoder");
    png_set_read_fn(png, &state, PngRead);

    if (!ReadPngHeader(png, info))
        Fail(state.Message);
    // libpng's view must match the hand-read header, and a row must be exactly width * 4 bytes,
    // since the buffer below lays the rows end to end.
    if (png_get_image_width(png, info) != png_uint_32(width) ||
        png_get_image_height(png, info) != png_uint_32(height) ||
        png_get_rowbytes(png, info) != size_t(width) * BytesPerQuadPixel)
        Fail("unexpected PNG layout");

    // Left uninitialised: a file that lies about its size fails before touching most of it.
    std::unique_ptr<uint8_t[]> rgba(
        new uint8_t[size_t(width) * size_t(height) * BytesPerQuadPixel]);
    // These row pointers are reused by the blending loop below.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = rgba.get() + size_t(y) * size_t(width) * BytesPerQuadPixel;
    if (!ReadPngImage(png, rows.data()))
        Fail(state.Message);
    if (color && color->Manage) {
        // The header's colour type: libpng has since turned gray into RGB.
        const bool gray = (data.U8(25) & PNG_COLOR_MASK_COLOR) == 0;
        // Converted in place, RGBA to RGBA, before blending, so the alpha byte stays as decoded.
        ConvertColors(*color, ColorOf(png, info), gray, PixelLayout::Rgba, rgba.get(),
                      size_t(width) * BytesPerQuadPixel, PixelLayout::Rgba, rgba.get(),
                      size_t(width) * BytesPerQuadPixel, width, height);
    }

    Bitmap bmp(width, height);
    // The background is in B,G,R order to match the Bitmap, while src[2 - c] reads the RGBA source
    // back to front. With a = 128, a source of 255 over 0 gives (32640 + 127) / 255 = 128.
    const unsigned back[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rows[size_t(y)];
        uint8_t* dst = bmp.ScanLine(y);
        for (int x = 0; x < width; ++x, src += BytesPerQuadPixel, dst += BytesPerPixel) {
            const unsigned a = src[3];
            for (int c = 0; c < 3; ++c)
                dst[c] = uint8_t((src[2 - c] * a + back[c] * (255 - a) + 127) / 255);
        }
    }
    return bmp;
}

} // namespace codec

void SavePng(const Bitmap& bmp, const std::string& path) {
    using namespace codec;
    // An empty Bitmap is refused before libpng is set up.
    if (bmp.Empty())
        throw std::runtime_error(path + ": cannot save an empty picture");
    // Encoded into memory first; the file is written only once libpng has finished without error.
    std::vector<uint8_t> out;
    PngState state;
    state.Output = &out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
    if (png == nullptr)
        throw std::runtime_error(path + ": cannot start the PNG encoder");
    png_infop info = png_create_info_struct(png);
    struct Guard {
        png_structp& Png;
        png_infop& Info;
        ~Guard() { png_destroy_write_struct(&Png, Info ? &Info : nullptr); }
    } guard{png, info};
    if (info == nullptr)
        throw std::runtime_error(path + ": cannot start the PNG encoder");
    png_set_write_fn(png, &state, PngWrite, PngFlush);
    // The message is the one PngError stored before jumping back.
    if (!WritePngImage(png, info, &bmp))
        throw std::runtime_error(path + ": " + state.Message);
    WriteFileOrRemove(path, out);
}

} // namespace gfx
