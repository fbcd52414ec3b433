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

// A HEIF file's boxes, read just far enough to find the size a grid picture is put together
// at. libheif takes the handle's size from the picture's size property but allocates a grid's
// canvas from the grid's own description, which a file may make far larger; the description
// is checked against the pixel limit before anything is decoded.
class TBoxReader {
public:
    TBoxReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

    struct TBox {
        uint32_t Type = 0;
        size_t Body = 0, End = 0;
    };

    // The next box between pos and end; false at the end or on a malformed header.
    bool Next(size_t& pos, size_t end, TBox& box) const {
        if (end > FSize || pos > end || end - pos < 8)
            return false;
        uint64_t size = Be(pos, 4);
        size_t header = 8;
        if (size == 1) {
            if (end - pos < 16)
                return false;
            size = Be(pos + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = end - pos;
        }
        if (size < header || size > end - pos)
            return false;
        box = {uint32_t(Be(pos + 4, 4)), pos + header, pos + size_t(size)};
        pos = box.End;
        return true;
    }

    // A big-endian number of n bytes (0 to 8) at pos; 0 past the end, which the callers'
    // bounds checks rule out.
    uint64_t Be(size_t pos, size_t n) const {
        if (pos > FSize || n > FSize - pos)
            return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v << 8 | FData[pos + i];
        return v;
    }

    size_t Size() const { return FSize; }

private:
    const uint8_t* FData;
    size_t FSize;
};

constexpr uint32_t FourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
           uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// The output size of the primary picture when it is a grid; false when it is none or the
// boxes cannot be followed (libheif then judges the file on its own).
bool PrimaryGridSize(const uint8_t* data, size_t size, int64_t& width, int64_t& height) {
    TBoxReader r(data, size);
    TBoxReader::TBox box, meta;
    size_t pos = 0;
    bool found = false;
    while (!found && r.Next(pos, size, box))
        if (box.Type == FourCC("meta")) {
            meta = box;
            found = true;
        }
    if (!found || meta.End - meta.Body < 4)
        return false;
    uint64_t primary = 0;
    bool isGrid = false, located = false;
    uint64_t offset = 0, length = 0;
    int method = 0;
    TBoxReader::TBox idat;
    // Two passes: the item that is primary is only known once pitm is read, wherever it is.
    for (int pass = 0; pass < 2; ++pass) {
        pos = meta.Body + 4; // meta is a full box
        while (r.Next(pos, meta.End, box)) {
            const size_t b = box.Body;
            const uint64_t version = r.Be(b, 1);
            if (box.Type == FourCC("pitm") && pass == 0) {
                primary = version == 0 ? r.Be(b + 4, 2) : r.Be(b + 4, 4);
            } else if (box.Type == FourCC("idat")) {
                idat = box;
            } else if (box.Type == FourCC("iinf") && pass == 1) {
                size_t entries = b + 4 + (version == 0 ? 2 : 4);
                TBoxReader::TBox infe;
                while (r.Next(entries, box.End, infe)) {
                    const size_t e = infe.Body;
                    const uint64_t v = r.Be(e, 1);
                    if (infe.Type != FourCC("infe") || v < 2)
                        continue;
                    const size_t idSize = v == 2 ? 2 : 4;
                    if (e + 4 + idSize + 2 + 4 > infe.End)
                        continue;
                    if (r.Be(e + 4, idSize) == primary)
                        isGrid = r.Be(e + 4 + idSize + 2, 4) == FourCC("grid");
                }
            } else if (box.Type == FourCC("iloc") && pass == 1) {
                if (version > 2 || b + 8 > box.End)
                    continue;
                const size_t offsetSize = r.Be(b + 4, 1) >> 4, lengthSize = r.Be(b + 4, 1) & 15;
                const size_t baseSize = r.Be(b + 5, 1) >> 4;
                const size_t indexSize = version >= 1 ? r.Be(b + 5, 1) & 15 : 0;
                const size_t idSize = version < 2 ? 2 : 4;
                size_t p = b + 6;
                const uint64_t items = r.Be(p, idSize);
                p += idSize;
                for (uint64_t i = 0; i < items && p < box.End; ++i) {
                    const uint64_t id = r.Be(p, idSize);
                    p += idSize;
                    int itemMethod = 0;
                    if (version >= 1) {
                        itemMethod = int(r.Be(p, 2) & 15);
                        p += 2;
                    }
                    p += 2; // data reference index
                    const uint64_t base = r.Be(p, baseSize);
                    p += baseSize;
                    const uint64_t extents = r.Be(p, 2);
                    p += 2;
                    for (uint64_t x = 0; x < extents && p < box.End; ++x) {
                        p += indexSize;
                        const uint64_t extentOffset = r.Be(p, offsetSize);
                        p += offsetSize;
                        const uint64_t extentLength = r.Be(p, lengthSize);
                        p += lengthSize;
                        if (id == primary && x == 0) {
                            offset = base + extentOffset;
                            length = extentLength;
                            method = itemMethod;
                            located = true;
                        }
                    }
                }
            }
        }
    }
    if (!isGrid || !located || (method != 0 && method != 1))
        return false;
    // Construction method 0 places the data in the file, 1 in the item data box.
    size_t start = 0, end = size;
    if (method == 1) {
        if (idat.End == 0)
            return false;
        start = idat.Body;
        end = idat.End;
    }
    if (offset > end - start)
        return false;
    const size_t at = start + size_t(offset);
    const size_t available = end - at;
    const size_t have = length == 0 || length > available ? available : size_t(length);
    if (have < 8)
        return false;
    // version, flags, rows - 1, columns - 1, then the output size in 16 or 32 bits.
    const size_t field = (r.Be(at + 1, 1) & 1) ? 4 : 2;
    if (have < 4 + 2 * field)
        return false;
    width = int64_t(r.Be(at + 4, field));
    height = int64_t(r.Be(at + 4 + field, field));
    return true;
}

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
    int64_t gridWidth = 0, gridHeight = 0;
    if (PrimaryGridSize(data, size, gridWidth, gridHeight))
        CheckPictureSize(gridWidth, gridHeight);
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
