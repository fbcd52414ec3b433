#pragma once
// The walk over a region's rectangles band by band. A region's rectangles come in y-x banded
// order: bands of rectangles sharing Top and Bottom, top to bottom, left to right within a band.
// Drawing band by band touches each row once; rectangle by rectangle, narrow columns would
// sweep the same rows many times.

#include "gfx/Geometry.h"

#include <algorithm>
#include <cstddef>
#include <span>

namespace gfx {

// Calls fn(top, bottom, band) for each band whose rows [top, bottom), cut to [lo, hi), are not
// empty; band holds the band's rectangles (their Top and Bottom are not cut).
template <class Fn> void ForEachBand(std::span<const Rect> rects, int lo, int hi, Fn&& fn) {
    for (size_t first = 0; first < rects.size();) {
        size_t end = first + 1;
        while (end < rects.size() && rects[end].Top == rects[first].Top)
            ++end;
        const int top = std::max(rects[first].Top, lo);
        const int bottom = std::min(rects[first].Bottom, hi);
        if (top < bottom)
            fn(top, bottom, rects.subspan(first, end - first));
        first = end;
    }
}

} // namespace gfx
