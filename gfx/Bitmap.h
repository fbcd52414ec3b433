#pragma once
// A 24-bit picture: three bytes per pixel in blue, green, red order, rows one after another
// with no padding (so a whole frame is one contiguous block).

#include "base/Verify.h"
#include "gfx/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace gfx {

// Windows colour value: 00BBGGRR.
using TColor = uint32_t;
constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr uint8_t GetRValue(TColor c) {
    return uint8_t(c);
}
constexpr uint8_t GetGValue(TColor c) {
    return uint8_t(c >> 8);
}
constexpr uint8_t GetBValue(TColor c) {
    return uint8_t(c >> 16);
}

// Bytes of a pixel of a Bitmap (blue, green, red).
constexpr int BytesPerPixel = 3;
// Bytes of a pixel in the four-byte forms around it: R,G,B,A rows from the decoders, C,M,Y,K
// from JPEG, B,G,R,X for the screen, and the widest pixel a picture file stores uncompressed.
constexpr int BytesPerQuadPixel = 4;

// Pictures beyond this many pixels are refused before anything is allocated.
constexpr int64_t MaxPicturePixels = int64_t(1) << 28;

class PictureTooLarge : public std::runtime_error {
public:
    PictureTooLarge() : std::runtime_error("Picture too large") {}
};

// Throws PictureTooLarge when w x h is negative or beyond MaxPicturePixels.
void CheckPictureSize(int64_t w, int64_t h);

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int w, int h) { SetSize(w, h); }
    Bitmap(int w, int h, TColor fill) {
        SetSize(w, h);
        Fill(fill);
    }
    // Copies take the pixels only, not the storage a larger earlier size left behind.
    Bitmap(const Bitmap& o);
    Bitmap& operator=(const Bitmap& o);
    Bitmap(Bitmap&&) noexcept = default;
    Bitmap& operator=(Bitmap&&) noexcept = default;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth <= 0 || FHeight <= 0; }
    size_t Stride() const { return size_t(FWidth) * BytesPerPixel; }
    size_t ByteSize() const { return Stride() * size_t(FHeight); }
    Rect Bounds() const { return {0, 0, FWidth, FHeight}; }

    uint8_t* ScanLine(int y) {
        VERIFY(y >= 0 && y < FHeight, "row inside the bitmap");
        return FData.data() + size_t(y) * Stride();
    }
    const uint8_t* ScanLine(int y) const {
        VERIFY(y >= 0 && y < FHeight, "row inside the bitmap");
        return FData.data() + size_t(y) * Stride();
    }
    uint8_t* Bits() { return FData.data(); }
    const uint8_t* Bits() const { return FData.data(); }

    // New size with unspecified contents; keeps the storage when it is large enough, so
    // per-frame work bitmaps do not allocate. Under AddressSanitizer the storage beyond the
    // new size is poisoned, so reading or writing past the last row is caught.
    void SetSize(int w, int h);
    // New size keeping the top-left pixels; new area is filled with Fill.
    void Resize(int w, int h, TColor fill);
    void Clear() { SetSize(0, 0); }
    void Fill(TColor c);

    TColor Pixel(int x, int y) const {
        const uint8_t* p = ScanLine(y) + size_t(x) * BytesPerPixel;
        return RGB(p[2], p[1], p[0]);
    }
    void SetPixel(int x, int y, TColor c) {
        uint8_t* p = ScanLine(y) + size_t(x) * BytesPerPixel;
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
    }

    friend bool operator==(const Bitmap& a, const Bitmap& b) {
        return a.FWidth == b.FWidth && a.FHeight == b.FHeight &&
               std::equal(a.FData.begin(), a.FData.begin() + a.ByteSize(), b.FData.begin());
    }

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<uint8_t> FData;
};

} // namespace gfx
