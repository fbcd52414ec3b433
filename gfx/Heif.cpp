#include "gfx/Heif.h"

#include "gfx/CodecUtil.h"
#include "gfx/PngRead.h"

#include <libheif/heif.h>

#include <cmath>
#include <memory>

namespace gfx {

namespace {

void Check(const heif_error& e) {
    if (e.code != heif_error_Ok)
        codec::Fail(std::string("HEIF: ") + (e.message ? e.message : "unreadable"));
}

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};

} // namespace

Bitmap DecodeHeif(const uint8_t* data, size_t size, TColor background) {
    if (data == nullptr || size < 12)
        codec::Fail("not a HEIF picture");
    std::unique_ptr<heif_context, ContextFree> ctx(heif_context_alloc());
    if (!ctx)
        codec::Fail("cannot start the HEIF decoder");
    // The largest side a picture within the pixel limit can have: libheif refuses larger
    // ones before it allocates anything.
    heif_context_set_maximum_image_size_limit(ctx.get(),
                                              int(std::sqrt(double(MaxPicturePixels))) * 4);
    Check(heif_context_read_from_memory_without_copy(ctx.get(), data, size, nullptr));
    heif_image_handle* rawHandle = nullptr;
    Check(heif_context_get_primary_image_handle(ctx.get(), &rawHandle));
    std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
    const int w = heif_image_handle_get_width(handle.get());
    const int h = heif_image_handle_get_height(handle.get());
    if (w <= 0 || h <= 0)
        codec::Fail("bad HEIF size");
    CheckPictureSize(w, h);
    heif_image* rawImage = nullptr;
    Check(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                            heif_chroma_interleaved_RGBA, nullptr));
    std::unique_ptr<heif_image, ImageFree> image(rawImage);
    int stride = 0;
    const uint8_t* rgba =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // The decoded size may differ from the handle's after the file's turns and crops.
    const int dw = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int dh = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (rgba == nullptr || dw <= 0 || dh <= 0 || stride < dw * 4)
        codec::Fail("HEIF: no picture decoded");
    CheckPictureSize(dw, dh);
    return ComposeRgba(rgba, size_t(stride), dw, dh, background);
}

Bitmap LoadHeif(const std::string& path, TColor background) {
    std::vector<uint8_t> bytes = codec::ReadPictureFile(path);
    return codec::WithFileName(path,
                               [&] { return DecodeHeif(bytes.data(), bytes.size(), background); });
}

} // namespace gfx
