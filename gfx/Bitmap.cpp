#include "gfx/Bitmap.h"

#include "base/Sanitizers.h"

#include <algorithm>
#include <cstring>

#ifdef IMAGESAVER_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace gfx {

namespace {

// Storage [used, capacity) of a bitmap holds no pixel of the current size.
void PoisonStale(std::vector<uint8_t>& data, size_t used) {
#ifdef IMAGESAVER_ASAN
    if (data.size() > used)
        ASAN_POISON_MEMORY_REGION(data.data() + used, data.size() - used);
#else
    (void)data;
    (void)used;
#endif
}

void UnpoisonAll(std::vector<uint8_t>& data) {
#ifdef IMAGESAVER_ASAN
    if (!data.empty())
        ASAN_UNPOISON_MEMORY_REGION(data.data(), data.size());
#else
    (void)data;
#endif
}

} // namespace

Bitmap::Bitmap(const Bitmap& o)
    : FWidth(o.FWidth), FHeight(o.FHeight),
      FData(o.FData.begin(),
            o.FData.begin() + std::ptrdiff_t(std::min(o.ByteSize(), o.FData.size()))) {}

Bitmap& Bitmap::operator=(const Bitmap& o) {
    if (this == &o)
        return *this;
    SetSize(o.FWidth, o.FHeight);
    if (ByteSize() > 0)
        std::memcpy(FData.data(), o.FData.data(), ByteSize());
    return *this;
}

void CheckPictureSize(int64_t w, int64_t h) {
    if (w < 0 || h < 0 || (w > 0 && h > MaxPicturePixels / w))
        throw PictureTooLarge();
}

void Bitmap::SetSize(int w, int h) {
    if (w <= 0 || h <= 0)
        w = h = 0;
    CheckPictureSize(w, h);
    FWidth = w;
    FHeight = h;
    // Growing copies the old storage, all of which must be readable then.
    UnpoisonAll(FData);
    if (FData.size() < ByteSize())
        FData.resize(ByteSize());
    PoisonStale(FData, ByteSize());
}

void Bitmap::Resize(int w, int h, TColor fill) {
    if (w <= 0 || h <= 0) {
        SetSize(0, 0);
        return;
    }
    // Every transition resizes the frame, nearly always to the size it has: a fresh copy of
    // a 4K frame would cost its pages' faults every time.
    if (w == FWidth && h == FHeight)
        return;
    Bitmap old;
    std::swap(old, *this);
    SetSize(w, h);
    Fill(fill);
    int cw = std::min(w, old.FWidth), ch = std::min(h, old.FHeight);
    for (int y = 0; y < ch; ++y)
        std::memcpy(ScanLine(y), old.ScanLine(y), size_t(cw) * BytesPerPixel);
}

void Bitmap::Fill(TColor c) {
    if (Empty())
        return;
    uint8_t px[BytesPerPixel] = {GetBValue(c), GetGValue(c), GetRValue(c)};
    uint8_t* row = ScanLine(0);
    if (px[0] == px[1] && px[1] == px[2]) {
        std::memset(row, px[0], ByteSize());
        return;
    }
    for (int x = 0; x < FWidth; ++x)
        std::memcpy(row + size_t(x) * BytesPerPixel, px, BytesPerPixel);
    for (int y = 1; y < FHeight; ++y)
        std::memcpy(ScanLine(y), row, Stride());
}

} // namespace gfx
