#pragma once
// The walk over a region's rectangles band by band. A region's rectangles come in y-x banded
// order: bands of rectangles sharing Top and Bottom, top to bottom, left to right within a band.
// Drawing band by band touches each row once; rectangle by rectangle, narrow columns would
// sweep the same rows many times.
//
//     for (const gfx::TBand& band : gfx::ForEachBand(rgn.Rects(), 0, h))
//         for (int y = band.Top; y < band.Bottom; ++y)
//             for (const gfx::Rect& r : band.Rects) ...
//
// The loop body stays in the caller's function, so the compiler keeps its locals in registers.

#include "gfx/Geometry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>
#include <thread>

namespace gfx {

// Rows [Top, Bottom) of a band, cut to the walk's limits and never empty; Rects are the band's
// rectangles (their own Top and Bottom are not cut).
struct TBand {
    int Top = 0, Bottom = 0;
    std::span<const Rect> Rects;
};

class ForEachBand {
public:
    // The bands of rects whose rows, cut to [lo, hi), are not empty.
    ForEachBand(std::span<const Rect> rects, int lo, int hi) : FRects(rects), FLo(lo), FHi(hi) {}

    class iterator {
    public:
        iterator(const ForEachBand* walk, size_t first) : FWalk(walk), FFirst(first) { Settle(); }
        const TBand& operator*() const { return FBand; }
        const TBand* operator->() const { return &FBand; }
        iterator& operator++() {
            FFirst = FEnd;
            Settle();
            return *this;
        }
        bool operator!=(const iterator& o) const { return FFirst != o.FFirst; }

    private:
        // Moves to the first band from FFirst on that has rows inside the limits.
        void Settle() {
            const std::span<const Rect> rects = FWalk->FRects;
            for (; FFirst < rects.size(); FFirst = FEnd) {
                FEnd = FFirst + 1;
                while (FEnd < rects.size() && rects[FEnd].Top == rects[FFirst].Top)
                    ++FEnd;
                FBand.Top = std::max(rects[FFirst].Top, FWalk->FLo);
                FBand.Bottom = std::min(rects[FFirst].Bottom, FWalk->FHi);
                if (FBand.Top < FBand.Bottom) {
                    FBand.Rects = rects.subspan(FFirst, FEnd - FFirst);
                    return;
                }
            }
            FFirst = rects.size();
        }
        const ForEachBand* FWalk;
        size_t FFirst, FEnd = 0;
        TBand FBand;
    };

    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, FRects.size()}; }

private:
    std::span<const Rect> FRects;
    int FLo, FHi;
};

// Rows [0, rows) of a frame of pixels pixels as two bands, the lower on a second thread, when the
// frame is large enough (a few megapixels) for the thread to cost less to start than it saves;
// otherwise, or when no thread can be had, as one band on this thread. fn(first, last) draws
// rows [first, last); the two calls must touch disjoint bytes, and fn must not throw.
template <class Fn> void InTwoBands(int rows, int64_t pixels, Fn&& fn) {
    if (pixels >= 2'000'000 && rows >= 2 && std::thread::hardware_concurrency() >= 2) {
        const int half = rows / 2;
        std::thread helper;
        try {
            helper = std::thread([&fn, half, rows] { fn(half, rows); });
        } catch (const std::system_error&) {
            // No thread to be had: this one does all rows.
        }
        if (helper.joinable()) {
            fn(0, half);
            helper.join();
            return;
        }
    }
    fn(0, rows);
}

} // namespace gfx
