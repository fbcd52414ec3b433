/*
 * Entry points for PNG pictures: decoding from memory or a file, with or without colour options,
 * all forwarding to codec::DecodePngOver, plus ComposeRgba, which blends caller-supplied RGBA rows
 * over a background colour into a B,G,R Bitmap.
 */
#include "gfx/PngRead.h"

#include "gfx/CodecUtil.h"
#include "gfx/ColorProfile.h"

namespace gfx {

Bitmap DecodePng(const uint8_t* data, size_t size, TColor background) {
    // The colour options are omitted, so no colour conversion is requested.
    return codec::DecodePngOver({data, size}, background);
}

Bitmap DecodePngProfiled(const uint8_t* data, size_t size, TColor background,
                         const ColorOptions& color) {
    return codec::DecodePngOver({data, size}, background, &color);
}

Bitmap LoadPng(const std::string& path, TColor background) {
    return LoadPngProfiled(path, background, ColorOptions{});
}

Bitmap LoadPngProfiled(const std::string& path, TColor background, const ColorOptions& color) {
    // The whole file is read into memory before decoding starts.
    std::vector<uint8_t> bytes = codec::ReadPictureFile(path);
    return codec::WithFileName(
        path, [&] { return DecodePngProfiled(bytes.data(), bytes.size(), background, color); });
}

// rowBytes may exceed width * 4 for padded rows. The blend matches DecodePngOver's: alpha 255
// keeps the source, alpha 0 gives the background, and the + 127 rounds to nearest.
Bitmap ComposeRgba(const uint8_t* rgba, size_t rowBytes, int width, int height, TColor background) {
    Bitmap bmp(width, height);
    const unsigned back[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rgba + size_t(y) * rowBytes;
        uint8_t* dst = bmp.ScanLine(y);
        for (int x = 0; x < width; ++x, src += BytesPerQuadPixel, dst += BytesPerPixel) {
            const unsigned a = src[3];
            for (int c = 0; c < 3; ++c)
                dst[c] = uint8_t((src[2 - c] * a + back[c] * (255 - a) + 127) / 255);
        }
    }
    return bmp;
}

} // namespace gfx
