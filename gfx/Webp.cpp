/*
 * Decodes a WebP picture into a Bitmap: WebPGetFeatures supplies the size, libwebp decodes into a
 * tightly packed RGBA buffer, and ComposeRgba puts it onto the background. When colour management
 * is on, the buffer is converted in place first by the profile that IccOf finds by walking the
 * RIFF chunks. The Load variants read the file whole and decode inside codec::WithFileName.
 */
#include "gfx/Webp.h"

#include "gfx/CodecUtil.h"
#include "gfx/ColorProfile.h"
#include "gfx/PngRead.h"

#include <webp/decode.h>

#include <cstring>
#include <memory>

namespace gfx {

namespace {

// The ICCP chunk of an extended file's RIFF container; empty without one.
std::vector<uint8_t> IccOf(const uint8_t* data, size_t size) {
    codec::ByteView riff{data, size};
    // Twelve bytes hold "RIFF", the container length and "WEBP".
    if (!riff.Has(0, 12) || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBP", 4))
        return {};
    // Each chunk has an 8-byte header, a four-character tag then its length, followed by the
    // payload.
    for (size_t pos = 12; riff.Has(pos, 8);) {
        const uint32_t length = riff.U32(pos + 4);
        // A truncated chunk ends the search with no profile.
        if (!riff.Has(pos + 8, length))
            break;
        if (std::memcmp(data + pos, "ICCP", 4) == 0)
            return std::vector<uint8_t>(data + pos + 8, data + pos + 8 + length);
        // Chunks are padded to an even length.
        pos += 8 + size_t(length) + (length & 1);
    }
    return {};
}

} // namespace

Bitmap DecodeWebp(const uint8_t* data, size_t size, TColor background) {
    return DecodeWebpProfiled(data, size, background, ColorOptions{});
}

Bitmap DecodeWebpProfiled(const uint8_t* data, size_t size, TColor background,
                          const ColorOptions& color) {
    WebPBitstreamFeatures features;
    // Null is rejected before libwebp sees it.
    if (data == nullptr || WebPGetFeatures(data, size, &features) != VP8_STATUS_OK)
        codec::Fail("not a readable WebP picture");
    if (features.width <= 0 || features.height <= 0)
        codec::Fail("bad WebP size");
    CheckPictureSize(features.width, features.height);
    // Rows are packed four bytes per pixel, the size already bounded by CheckPictureSize.
    const size_t rowBytes = size_t(features.width) * BytesPerQuadPixel;
    const size_t total = rowBytes * size_t(features.height);
    std::unique_ptr<uint8_t[]> rgba(new uint8_t[total]);
    // Null means the data did not decode into the buffer.
    if (!WebPDecodeRGBAInto(data, size, rgba.get(), total, int(rowBytes)))
        codec::Fail("corrupt WebP data");
    // IccOf may give an empty profile when the file carries no ICCP chunk.
    if (color.Manage)
        ConvertColors(color, SourceColor::FromIcc(IccOf(data, size)), false, PixelLayout::Rgba,
                      rgba.get(), rowBytes, PixelLayout::Rgba, rgba.get(), rowBytes, features.width,
                      features.height);
    return ComposeRgba(rgba.get(), rowBytes, features.width, features.height, background);
}

Bitmap LoadWebp(const std::string& path, TColor background) {
    return LoadWebpProfiled(path, background, ColorOptions{});
}

Bitmap LoadWebpProfiled(const std::string& path, TColor background, const ColorOptions& color) {
    std::vector<uint8_t> bytes = codec::ReadPictureFile(path);
    return codec::WithFileName(
        path, [&] { return DecodeWebpProfiled(bytes.data(), bytes.size(), background, color); });
}

} // namespace gfx
