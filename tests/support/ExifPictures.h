#pragma once
// Pictures for the picture-handling tests: JPEG files with an EXIF block put in by hand, so each
// orientation, a date and broken blocks can be written exactly.

#include "gfx/Bitmap.h"
#include "support/JpegWriter.h"
#include "support/TempFolder.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace exifpictures {

using Bytes = std::vector<uint8_t>;
using gfx::RGB;
using gfx::TColor;

constexpr TColor Red = RGB(255, 0, 0), Green = RGB(0, 255, 0), Blue = RGB(0, 0, 255),
                 White = RGB(255, 255, 255);

struct TiffWriter {
    bool BigEndian = false;
    Bytes Out;
    void Put(uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            int shift = BigEndian ? 8 * (bytes - 1 - i) : 8 * i;
            Out.push_back(uint8_t(v >> shift));
        }
    }
};

// "Exif\0\0" and a TIFF block whose first directory holds the orientation (0: no such tag)
// and, with a date, a pointer to an EXIF directory holding DateTimeOriginal.
inline Bytes ExifBlock(int orientation, bool bigEndian = false, const std::string& date = {}) {
    TiffWriter t{bigEndian, {}};
    t.Out = {bigEndian ? uint8_t('M') : uint8_t('I'), bigEndian ? uint8_t('M') : uint8_t('I')};
    t.Put(42, 2);
    t.Put(8, 4);
    unsigned entries = (orientation ? 1u : 0u) + (date.empty() ? 0u : 1u);
    t.Put(entries, 2);
    const uint32_t exifIfd = 8 + 2 + 12 * entries + 4;
    if (orientation) {
        t.Put(0x0112, 2);
        t.Put(3, 2);
        t.Put(1, 4);
        t.Put(uint32_t(orientation), 2);
        t.Put(0, 2);
    }
    if (!date.empty()) {
        t.Put(0x8769, 2);
        t.Put(4, 2);
        t.Put(1, 4);
        t.Put(exifIfd, 4);
    }
    t.Put(0, 4);
    if (!date.empty()) {
        t.Put(1, 2);
        t.Put(0x9003, 2);
        t.Put(2, 2);
        t.Put(uint32_t(date.size() + 1), 4);
        t.Put(exifIfd + 2 + 12 + 4, 4);
        t.Put(0, 4);
        t.Out.insert(t.Out.end(), date.begin(), date.end());
        t.Out.push_back(0);
    }
    Bytes block = {'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), t.Out.begin(), t.Out.end());
    return block;
}

// A 48 x 32 picture in four flat quarters: red, green on top; blue, white below.
inline gfx::Bitmap Quarters(int w = 48, int h = 32) {
    gfx::Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, y < h / 2 ? (x < w / 2 ? Red : Green) : (x < w / 2 ? Blue : White));
    return b;
}

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Writes bmp as a JPEG with app1 (when not empty) as its first segment after SOI.
inline void WriteJpegWithApp1(const std::string& path, const gfx::Bitmap& bmp, const Bytes& app1,
                              int quality = 95) {
    testsupport::WriteJpeg(path, bmp, quality, true);
    if (app1.empty())
        return;
    Bytes jpeg = ReadBytes(path);
    Bytes segment = {0xFF, 0xE1, uint8_t((app1.size() + 2) >> 8), uint8_t(app1.size() + 2)};
    segment.insert(segment.end(), app1.begin(), app1.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    WriteBytes(path, jpeg);
}

// The largest difference of any channel of any pixel, or 256 when the sizes differ.
inline int WorstDifference(const gfx::Bitmap& a, const gfx::Bitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return 256;
    int worst = 0;
    for (size_t i = 0; i < a.ByteSize(); ++i)
        worst = std::max(worst, std::abs(int(a.Bits()[i]) - int(b.Bits()[i])));
    return worst;
}

} // namespace exifpictures
