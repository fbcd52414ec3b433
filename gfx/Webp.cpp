#include "gfx/Webp.h"

#include "gfx/CodecUtil.h"
#include "gfx/PngRead.h"

#include <webp/decode.h>

#include <memory>

namespace gfx {

Bitmap DecodeWebp(const uint8_t* data, size_t size, TColor background) {
    WebPBitstreamFeatures features;
    if (data == nullptr || WebPGetFeatures(data, size, &features) != VP8_STATUS_OK)
        codec::Fail("not a readable WebP picture");
    if (features.width <= 0 || features.height <= 0)
        codec::Fail("bad WebP size");
    CheckPictureSize(features.width, features.height);
    const size_t rowBytes = size_t(features.width) * 4;
    const size_t total = rowBytes * size_t(features.height);
    std::unique_ptr<uint8_t[]> rgba(new uint8_t[total]);
    if (!WebPDecodeRGBAInto(data, size, rgba.get(), total, int(rowBytes)))
        codec::Fail("corrupt WebP data");
    return ComposeRgba(rgba.get(), rowBytes, features.width, features.height, background);
}

Bitmap LoadWebp(const std::string& path, TColor background) {
    std::vector<uint8_t> bytes = codec::ReadPictureFile(path);
    return codec::WithFileName(path,
                               [&] { return DecodeWebp(bytes.data(), bytes.size(), background); });
}

} // namespace gfx
