#include "gfx/BlurredCover.h"

#include "gfx/Draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gfx {

namespace {

// Work is done at this fraction of the screen: the blur is wide there, and cheap.
constexpr int Reduction = 8;
constexpr int Radius = 3;        // at the reduced size: 24 screen pixels
constexpr int Passes = 3;        // three box blurs come close to a Gaussian
constexpr unsigned Darken = 115; // of 256

// One box blur along rows (step 3, count width) or columns, edges held.
void BoxPass(Bitmap& b, bool alongRows) {
    const int n = alongRows ? b.Width() : b.Height();
    const int lines = alongRows ? b.Height() : b.Width();
    const ptrdiff_t step = alongRows ? 3 : ptrdiff_t(b.Stride());
    const int window = 2 * Radius + 1;
    std::vector<uint8_t> copy(size_t(n) * BytesPerPixel);
    for (int line = 0; line < lines; ++line) {
        uint8_t* p = alongRows ? b.ScanLine(line) : b.Bits() + size_t(line) * BytesPerPixel;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c)
                copy[size_t(i) * BytesPerPixel + c] = p[i * step + c];
        auto at = [&](int i, int c) {
            return copy[size_t(std::clamp(i, 0, n - 1)) * BytesPerPixel + c];
        };
        for (int c = 0; c < 3; ++c) {
            int sum = 0;
            for (int i = -Radius; i <= Radius; ++i)
                sum += at(i, c);
            for (int i = 0; i < n; ++i) {
                p[i * step + c] = uint8_t((sum + window / 2) / window);
                sum += at(i + Radius + 1, c) - at(i - Radius, c);
            }
        }
    }
}

} // namespace

Bitmap BlurredCover(const Bitmap& picture, int w, int h) {
    Bitmap result(std::max(w, 0), std::max(h, 0), 0);
    if (picture.Empty() || result.Empty())
        return result;
    const int lw = std::max(1, (w + Reduction - 1) / Reduction);
    const int lh = std::max(1, (h + Reduction - 1) / Reduction);
    // Cover: the larger of the two scales, the overhang cut evenly at both ends.
    const double scale = std::max(double(lw) / picture.Width(), double(lh) / picture.Height());
    const int sw = std::max(lw, int(std::ceil(picture.Width() * scale)));
    const int sh = std::max(lh, int(std::ceil(picture.Height() * scale)));
    Bitmap small(lw, lh, 0);
    const int ox = (lw - sw) / 2, oy = (lh - sh) / 2;
    DrawScaled(small, {ox, oy, ox + sw, oy + sh}, picture);
    for (int pass = 0; pass < Passes; ++pass) {
        BoxPass(small, true);
        BoxPass(small, false);
    }
    for (size_t i = 0; i < small.ByteSize(); ++i)
        small.Bits()[i] = uint8_t((small.Bits()[i] * Darken) >> 8);
    DrawScaled(result, result.Bounds(), small);
    return result;
}

} // namespace gfx
