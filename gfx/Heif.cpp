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

private:
    const uint8_t* FData;
    size_t FSize;
};

constexpr uint32_t FourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
           uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// The type of an item, from the item information box; 0 when the item is not listed.
uint32_t ItemType(const TBoxReader& r, const TBoxReader::TBox& iinf, uint64_t item) {
    const uint64_t version = r.Be(iinf.Body, 1);
    size_t pos = iinf.Body + 4 + (version == 0 ? 2 : 4);
    TBoxReader::TBox infe;
    while (r.Next(pos, iinf.End, infe)) {
        const size_t e = infe.Body;
        const uint64_t v = r.Be(e, 1);
        if (infe.Type != FourCC("infe") || v < 2)
            continue;
        const size_t idSize = v == 2 ? 2 : 4;
        if (e + 4 + idSize + 2 + 4 <= infe.End && r.Be(e + 4, idSize) == item)
            return uint32_t(r.Be(e + 4 + idSize + 2, 4));
    }
    return 0;
}

// Where an item's data starts, from the item location box: its first extent, as an offset
// into the file (construction method 0) or into the item data box (1). withIndex says whether
// the extents carry the index the box's header sizes: the decoder can pass over it, so a file
// may be read either way.
struct TItemPlace {
    uint64_t Offset = 0, Length = 0;
    int Method = 0;
};

bool ItemPlace(const TBoxReader& r, const TBoxReader::TBox& iloc, uint64_t item, bool withIndex,
               TItemPlace& place) {
    const size_t b = iloc.Body;
    const uint64_t version = r.Be(b, 1);
    if (version > 2 || b + 8 > iloc.End)
        return false;
    const size_t offsetSize = r.Be(b + 4, 1) >> 4, lengthSize = r.Be(b + 4, 1) & 15;
    const size_t baseSize = r.Be(b + 5, 1) >> 4;
    const size_t indexSize = version >= 1 && withIndex ? r.Be(b + 5, 1) & 15 : 0;
    const size_t idSize = version < 2 ? 2 : 4;
    size_t p = b + 6;
    const uint64_t items = r.Be(p, idSize);
    p += idSize;
    for (uint64_t i = 0; i < items && p < iloc.End; ++i) {
        const uint64_t id = r.Be(p, idSize);
        p += idSize;
        int method = 0;
        if (version >= 1) {
            method = int(r.Be(p, 2) & 15);
            p += 2;
        }
        p += 2; // data reference index
        const uint64_t base = r.Be(p, baseSize);
        p += baseSize;
        const uint64_t extents = r.Be(p, 2);
        p += 2;
        if (id == item && extents > 0) {
            p += indexSize;
            place = {base + r.Be(p, offsetSize), r.Be(p + offsetSize, lengthSize), method};
            return true;
        }
        p += extents * (indexSize + offsetSize + lengthSize);
    }
    return false;
}

// The output size of the primary picture when it is a grid, the larger of its readings with
// and without the extents' index; false when it is none or the boxes cannot be followed
// (libheif then judges the file on its own).
bool PrimaryGridSize(const uint8_t* data, size_t size, int64_t& width, int64_t& height) {
    TBoxReader r(data, size);
    TBoxReader::TBox box, meta, pitm, iinf, iloc, idat;
    size_t pos = 0;
    while (meta.End == 0 && r.Next(pos, size, box))
        if (box.Type == FourCC("meta"))
            meta = box;
    if (meta.End - meta.Body < 4)
        return false;
    pos = meta.Body + 4; // meta is a full box
    while (r.Next(pos, meta.End, box)) {
        if (box.Type == FourCC("pitm"))
            pitm = box;
        else if (box.Type == FourCC("iinf"))
            iinf = box;
        else if (box.Type == FourCC("iloc"))
            iloc = box;
        else if (box.Type == FourCC("idat"))
            idat = box;
    }
    if (pitm.End == 0 || iinf.End == 0 || iloc.End == 0)
        return false;
    const uint64_t primary = r.Be(pitm.Body + 4, r.Be(pitm.Body, 1) == 0 ? 2 : 4);
    if (ItemType(r, iinf, primary) != FourCC("grid"))
        return false;
    bool found = false;
    for (const bool withIndex : {true, false}) {
        TItemPlace place;
        if (!ItemPlace(r, iloc, primary, withIndex, place))
            continue;
        size_t start = 0, end = size;
        if (place.Method == 1 && idat.End != 0) {
            start = idat.Body;
            end = idat.End;
        } else if (place.Method != 0) {
            continue;
        }
        if (place.Offset > end - start)
            continue;
        const size_t at = start + size_t(place.Offset);
        const size_t available = end - at;
        const size_t have =
            place.Length == 0 || place.Length > available ? available : size_t(place.Length);
        // version, flags, rows - 1, columns - 1, then the output size in 16 or 32 bits.
        const size_t field = (r.Be(at + 1, 1) & 1) ? 4 : 2;
        if (have < 4 + 2 * field)
            continue;
        const int64_t w = int64_t(r.Be(at + 4, field)), h = int64_t(r.Be(at + 4 + field, field));
        if (!found || uint64_t(w) * uint64_t(h) > uint64_t(width) * uint64_t(height)) {
            width = w;
            height = h;
        }
        found = true;
    }
    return found;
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
