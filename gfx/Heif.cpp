#include "gfx/Heif.h"

#include "gfx/CodecUtil.h"
#include "gfx/ColorProfile.h"
#include "gfx/PngRead.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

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

// The first bytes of an item's data, at most want of them, its extents joined in order: from the
// file (construction method 0) or from the contents of an item data box (1), which start at one of
// idats. The decoder reads an extent of the item data box on past the box's end, so the bytes run
// on to the end of the file here too. Every entry the item location box has for the item is read,
// in both of the ways a file may be taken (with and without the extents' index, which the decoder
// can pass over), and each reading is handed to use.
template <class F>
void ForEachItemData(const TBoxReader& r, const TBoxReader::TBox& iloc,
                     const std::vector<size_t>& idats, uint64_t item, size_t want, F&& use) {
    const size_t b = iloc.Body;
    const uint64_t version = r.Be(b, 1);
    if (version > 2 || b + 8 > iloc.End)
        return;
    const size_t offsetSize = r.Be(b + 4, 1) >> 4, lengthSize = r.Be(b + 4, 1) & 15;
    const size_t baseSize = r.Be(b + 5, 1) >> 4;
    const size_t idSize = version < 2 ? 2 : 4;
    // With the index the header sizes, and without it where there is one to pass over.
    const size_t headerIndex = version >= 1 ? r.Be(b + 5, 1) & 15 : 0;
    const size_t indexSizes[] = {headerIndex, 0};
    for (const size_t indexSize : std::span(indexSizes, headerIndex ? 2 : 1)) {
        const size_t extentSize = indexSize + offsetSize + lengthSize;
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
            // The item's extents joined, read from the given place in the file.
            auto read = [&](uint64_t origin) {
                std::vector<uint8_t> bytes;
                for (uint64_t e = 0; e < extents && bytes.size() < want; ++e) {
                    const size_t q = p + size_t(e) * extentSize + indexSize;
                    const uint64_t offset = r.Be(q, offsetSize);
                    const uint64_t length = r.Be(q + offsetSize, lengthSize);
                    // An extent outside the file makes the decoder give up on the item.
                    if (q + offsetSize + lengthSize > iloc.End || base > r.Size() ||
                        offset > r.Size() || origin + base + offset > r.Size())
                        break;
                    uint64_t at = origin + base + offset;
                    for (uint64_t k = 0;
                         (length == 0 || k < length) && at < r.Size() && bytes.size() < want;
                         ++k, ++at)
                        bytes.push_back(uint8_t(r.Be(size_t(at), 1)));
                }
                use(bytes);
            };
            if (id == item && method == 0)
                read(0);
            else if (id == item && method == 1)
                for (const size_t idat : idats)
                    read(idat);
            p += size_t(extents) * extentSize;
        }
    }
}

// The output size of the primary picture when it is a grid; false when it is none or the boxes
// cannot be followed (libheif then judges the file on its own). Where the boxes can be read in
// more than one way (boxes given twice, the extents' index, a description cut short by its
// box), the largest size any reading gives is the one returned.
bool PrimaryGridSize(const uint8_t* data, size_t size, int64_t& width, int64_t& height) {
    TBoxReader r(data, size);
    TBoxReader::TBox box, meta;
    size_t pos = 0;
    while (meta.End == 0 && r.Next(pos, size, box))
        if (box.Type == FourCC("meta"))
            meta = box;
    if (meta.End - meta.Body < 4)
        return false;
    std::vector<TBoxReader::TBox> pitms, iinfs, ilocs;
    std::vector<size_t> idats;
    pos = meta.Body + 4; // meta is a full box
    while (r.Next(pos, meta.End, box)) {
        if (box.Type == FourCC("pitm"))
            pitms.push_back(box);
        else if (box.Type == FourCC("iinf"))
            iinfs.push_back(box);
        else if (box.Type == FourCC("iloc"))
            ilocs.push_back(box);
        else if (box.Type == FourCC("idat"))
            idats.push_back(box.Body);
    }
    bool found = false;
    auto consider = [&](const std::vector<uint8_t>& grid) {
        // version, flags, rows - 1, columns - 1, then the output size in 16 or 32 bits.
        if (grid.size() < 4)
            return;
        const size_t field = (grid[1] & 1) ? 4 : 2;
        if (grid.size() < 4 + 2 * field)
            return;
        int64_t w = 0, h = 0;
        for (size_t i = 0; i < field; ++i) {
            w = w << 8 | grid[4 + i];
            h = h << 8 | grid[4 + field + i];
        }
        if (!found || uint64_t(w) * uint64_t(h) > uint64_t(width) * uint64_t(height)) {
            width = w;
            height = h;
        }
        found = true;
    };
    constexpr size_t LongestDescription = 12;
    for (const TBoxReader::TBox& pitm : pitms) {
        const uint64_t primary = r.Be(pitm.Body + 4, r.Be(pitm.Body, 1) == 0 ? 2 : 4);
        const bool grid = std::any_of(iinfs.begin(), iinfs.end(), [&](const auto& iinf) {
            return ItemType(r, iinf, primary) == FourCC("grid");
        });
        if (!grid)
            continue;
        for (const TBoxReader::TBox& iloc : ilocs)
            ForEachItemData(r, iloc, idats, primary, LongestDescription, consider);
    }
    return found;
}

// The primary picture's colour description: an ICC profile, or the video code points.
SourceColor ColorOf(const heif_image_handle* handle) {
    switch (heif_image_handle_get_color_profile_type(handle)) {
    case heif_color_profile_type_prof:
    case heif_color_profile_type_rICC: {
        std::vector<uint8_t> icc(heif_image_handle_get_raw_color_profile_size(handle));
        if (icc.empty() ||
            heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok)
            return {};
        return SourceColor::FromIcc(std::move(icc));
    }
    case heif_color_profile_type_nclx: {
        heif_color_profile_nclx* nclx = nullptr;
        if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
            return {};
        SourceColor color =
            ColorFromNclx(int(nclx->color_primaries), int(nclx->transfer_characteristics));
        heif_nclx_color_profile_free(nclx);
        return color;
    }
    default:
        return {};
    }
}

} // namespace

Bitmap DecodeHeif(const uint8_t* data, size_t size, TColor background) {
    return DecodeHeifProfiled(data, size, background, ColorOptions{});
}

Bitmap DecodeHeifProfiled(const uint8_t* data, size_t size, TColor background,
                          const ColorOptions& color) {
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
    // Writable: the colours are converted where they lie.
    uint8_t* rgba = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // The decoded size may differ from the handle's after the file's turns and crops.
    const int dw = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int dh = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (rgba == nullptr || dw <= 0 || dh <= 0 || stride < dw * BytesPerQuadPixel)
        codec::Fail("HEIF: no picture decoded");
    CheckPictureSize(dw, dh);
    if (color.Manage)
        ConvertColors(color, ColorOf(handle.get()), false, PixelLayout::Rgba, rgba, size_t(stride),
                      PixelLayout::Rgba, rgba, size_t(stride), dw, dh);
    return ComposeRgba(rgba, size_t(stride), dw, dh, background);
}

Bitmap LoadHeif(const std::string& path, TColor background) {
    return LoadHeifProfiled(path, background, ColorOptions{});
}

Bitmap LoadHeifProfiled(const std::string& path, TColor background, const ColorOptions& color) {
    std::vector<uint8_t> bytes = codec::ReadPictureFile(path);
    return codec::WithFileName(
        path, [&] { return DecodeHeifProfiled(bytes.data(), bytes.size(), background, color); });
}

} // namespace gfx
