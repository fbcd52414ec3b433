/*
 * Scans a JPEG's leading segments for the APP1 block with the EXIF header and walks its TIFF
 * structure. The orientation comes from the first directory, and the original date from the EXIF
 * directory that the first directory points to. Tiff bounds every offset read, ForEachEntry stops
 * where a directory is cut off, and every failure returns the default ExifInfo. ApplyOrientation
 * then copies pixels using a start offset and two strides chosen per orientation.
 */
#include "gfx/Exif.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace gfx {

namespace {

constexpr uint16_t TagOrientation = 0x0112;
constexpr uint16_t TagExifIfd = 0x8769;
constexpr uint16_t TagDateTimeOriginal = 0x9003;
constexpr uint16_t TypeAscii = 2, TypeShort = 3, TypeLong = 4;

// A TIFF structure inside the EXIF block; every read is checked against its end.
struct Tiff {
    const uint8_t* Data;
    size_t Size;
    // Data is the TIFF start, so every offset stored in the block counts from here.
    bool BigEndian;

    // Written as count <= Size - pos so that a huge pos or count cannot wrap the sum.
    bool Has(size_t pos, size_t count) const { return pos <= Size && count <= Size - pos; }
    uint16_t U16(size_t pos) const {
        const uint8_t* p = Data + pos;
        return BigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
    }
    uint32_t U32(size_t pos) const {
        const uint8_t* p = Data + pos;
        return BigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                         : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
};

struct Entry {
    uint16_t Tag, Type;
    uint32_t Count;
    size_t ValuePos; // the 4-byte value field
};

// Calls visit for each whole entry of the IFD at offset; a directory cut short by the end of
// the block yields the entries that are there.
template <class F> void ForEachEntry(const Tiff& t, uint32_t offset, F&& visit) {
    if (!t.Has(offset, 2))
        return;
    // After the 2-byte count, each entry is 12 bytes: tag, type, count and a 4-byte value or
    // offset.
    unsigned count = t.U16(offset);
    for (unsigned i = 0; i < count; ++i) {
        size_t pos = size_t(offset) + 2 + size_t(i) * 12;
        if (!t.Has(pos, 12))
            return;
        visit(Entry{t.U16(pos), t.U16(pos + 2), t.U32(pos + 4), pos + 8});
    }
}

std::string AsciiValue(const Tiff& t, const Entry& e) {
    if (e.Type != TypeAscii || e.Count == 0 || e.Count > 64)
        return {};
    // Strings of up to four bytes sit in the value field itself; longer ones are at the offset it
    // holds.
    size_t pos = e.Count <= 4 ? e.ValuePos : size_t(t.U32(e.ValuePos));
    if (!t.Has(pos, e.Count))
        return {};
    std::string s(reinterpret_cast<const char*>(t.Data + pos), e.Count);
    // Count includes the terminating NUL, so the string is cut at the first zero byte.
    s.resize(std::strlen(s.c_str()));
    // Only the digits, colons and blank of a real date; anything else is junk, not a date.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == ':' || c == ' '))
            return {};
    return s;
}

} // namespace

ExifInfo ParseExif(const uint8_t* data, size_t size) {
    ExifInfo info;
    static const uint8_t Header[6] = {'E', 'x', 'i', 'f', 0, 0};
    // The 6 header bytes plus the 8-byte TIFF header (byte-order mark, 42, first directory offset)
    // cover the unchecked reads below.
    if (data == nullptr || size < 6 + 8 || std::memcmp(data, Header, 6) != 0)
        return info;
    Tiff t{data + 6, size - 6, false};
    if (t.Data[0] == 'M' && t.Data[1] == 'M')
        t.BigEndian = true;
    else if (!(t.Data[0] == 'I' && t.Data[1] == 'I'))
        return info;
    if (t.U16(2) != 42)
        return info;
    uint32_t exifIfd = 0;
    ForEachEntry(t, t.U32(4), [&](const Entry& e) {
        if (e.Tag == TagOrientation && e.Count >= 1) {
            // A SHORT sits in the value field's first two bytes in the file's byte order; other
            // types give 0, and values outside 1..8 leave the default 1.
            unsigned v = e.Type == TypeShort  ? t.U16(e.ValuePos)
                         : e.Type == TypeLong ? t.U32(e.ValuePos)
                                              : 0;
            if (v >= 1 && v <= 8)
                info.Orientation = int(v);
        } else if (e.Tag == TagExifIfd && e.Type == TypeLong && e.Count == 1) {
            exifIfd = t.U32(e.ValuePos);
        }
    });
    // One level down only: a pointer back up cannot make a loop.
    if (exifIfd != 0)
        ForEachEntry(t, exifIfd, [&](const Entry& e) {
            if (e.Tag == TagDateTimeOriginal && info.DateTimeOriginal.empty())
                info.DateTimeOriginal = AsciiValue(t, e);
        });
    return info;
}

ExifInfo ReadJpegExif(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    // The EXIF block is one segment of at most 64 kB near the start of the file.
    std::vector<uint8_t> head(256 * 1024);
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
    if (head.size() < 4 || head[0] != 0xFF || head[1] != 0xD8)
        return {};
    size_t pos = 2;
    while (pos + 4 <= head.size()) {
        if (head[pos] != 0xFF)
            return {};
        uint8_t marker = head[pos + 1];
        if (marker == 0xFF) {
            ++pos; // fill byte
            continue;
        }
        // Start of scan or end of image: no EXIF came before it, so the search stops.
        if (marker == 0xDA || marker == 0xD9)
            return {};
        // The big-endian length counts its own two bytes but not the marker, so the payload is at
        // pos + 4 with length - 2 bytes.
        size_t length = size_t(head[pos + 2]) << 8 | head[pos + 3];
        if (length < 2 || pos + 2 + length > head.size())
            return {};
        if (marker == 0xE1) {
            ExifInfo info = ParseExif(head.data() + pos + 4, length - 2);
            // An APP1 without the EXIF header parses to the default, so the search goes on to
            // later segments.
            if (info.Orientation != 1 || !info.DateTimeOriginal.empty())
                return info;
        }
        pos += 2 + length;
    }
    return {};
}

Bitmap ApplyOrientation(Bitmap src, int orientation) {
    if (orientation < 2 || orientation > 8 || src.Empty())
        return src;
    const int w = src.Width(), h = src.Height();
    const bool swap = OrientationSwapsSides(orientation);
    Bitmap out(swap ? h : w, swap ? w : h);
    // Source position of output pixel (x, y) as base + x * stepX + y * stepY bytes.
    const ptrdiff_t px = 3, row = ptrdiff_t(src.Stride());
    const ptrdiff_t right = ptrdiff_t(w - 1) * px, bottom = ptrdiff_t(h - 1) * row;
    ptrdiff_t base = 0, stepX = px, stepY = row;
    // With orientation 6, output (x, y) reads bottom - x * row + y * 3, which is source column y,
    // row h - 1 - x. For w = 4 and h = 2, output (0, 0) reads source (0, 1).
    switch (orientation) {
    case 2:
        base = right;
        stepX = -px;
        stepY = row;
        break;
    case 3:
        base = right + bottom;
        stepX = -px;
        stepY = -row;
        break;
    case 4:
        base = bottom;
        stepX = px;
        stepY = -row;
        break;
    case 5:
        base = 0;
        stepX = row;
        stepY = px;
        break;
    case 6:
        base = bottom;
        stepX = -row;
        stepY = px;
        break;
    case 7:
        base = right + bottom;
        stepX = -row;
        stepY = -px;
        break;
    case 8:
        base = right;
        stepX = row;
        stepY = -px;
        break;
    }
    const uint8_t* bits = src.Bits();
    for (int y = 0; y < out.Height(); ++y) {
        uint8_t* d = out.ScanLine(y);
        const uint8_t* s = bits + base + ptrdiff_t(y) * stepY;
        for (int x = 0; x < out.Width(); ++x, d += BytesPerPixel, s += stepX) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
    return out;
}

} // namespace gfx
