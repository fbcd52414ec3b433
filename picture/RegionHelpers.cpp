/*
 * Builds the rectangle lists behind the transitions' masks: bands, torn strips, sparkle cells,
 * dissolve squares and triangle row spans. Each builder appends through Add, which drops empty
 * rectangles. Each region form fills a local vector and turns it into a region once, through
 * MakeRegion. The random builders draw from platform::Random in a fixed order.
 */
#include "picture/RegionHelpers.h"

#include "platform/Random.h"

#include <algorithm>
#include <cstdint>

namespace pic {

using gfx::Rect;

namespace {

// Empty rectangles add no pixel; leaving them out keeps the region build short.
inline void Add(std::vector<Rect>& rects, int left, int top, int right, int bottom) {
    if (right > left && bottom > top)
        rects.push_back({left, top, right, bottom});
}

// The two draws in a fixed order: the operands of a subtraction are evaluated in no set order,
// and the sequence of draws has to be the same for a seed on every compiler.
inline int Jitter(int range) {
    int first = platform::Random(range);
    return first - platform::Random(range);
}

gfx::Region MakeRegion(const std::vector<Rect>& rects) {
    gfx::Region rgn;
    rgn.SetRects(rects);
    return rgn;
}

} // namespace

void BandRegion(std::vector<Rect>& rects, int a, int b, int w, int h, int snap, TBandKind rowKind,
                TBandKind colKind) {
    if (rowKind != TBandKind::None) {
        // With w = 100 and snap = 4, a = 97 gives 97 + 4 > 100, so the band is drawn at full
        // length as a = 100.
        if (a <= w && a + snap > w)
            a = w;
        // In the first half, i marks the even bands 0-5, 10-15 and so on. In the second half, i
        // starts at 5, marks the odd bands and refills the even band above each one at full width.
        // The bound h + 5 keeps the last band: with h = 103, i = 105 still runs and fills rows
        // 100-105.
        for (int i = a > w ? 5 : 0; i < h + 5; i += 10) {
            if (a <= w) {
                switch (rowKind) {
                case TBandKind::FromEnd:
                case TBandKind::EndThenStart:
                    Add(rects, w - a, i, w, i + 5);
                    break;
                case TBandKind::FromStart:
                case TBandKind::StartThenEnd:
                    Add(rects, 0, i, a, i + 5);
                    break;
                case TBandKind::Comb:
                    Add(rects, w - a, i, w, i + 5);
                    Add(rects, 0, i + 5, a, i + 10);
                    break;
                default:
                    break;
                }
            } else {
                Add(rects, 0, i - 5, w, i);
                // The odd band grows by a - w. With w = 100 and a = 130 it spans x 70-100 for
                // FromEnd and StartThenEnd, or x 0-30 for the other two.
                if (rowKind == TBandKind::FromEnd || rowKind == TBandKind::StartThenEnd)
                    Add(rects, 2 * w - a, i, w, i + 5);
                else if (rowKind == TBandKind::FromStart || rowKind == TBandKind::EndThenStart)
                    Add(rects, 0, i, a - w, i + 5);
            }
        }
    }
    if (colKind != TBandKind::None) {
        if (b <= h && b + snap > h)
            b = h;
        for (int j = b > h ? 5 : 0; j < w + 5; j += 10) {
            if (b <= h) {
                switch (colKind) {
                case TBandKind::FromEnd:
                case TBandKind::EndThenStart:
                    Add(rects, j, h - b, j + 5, h);
                    break;
                case TBandKind::FromStart:
                case TBandKind::StartThenEnd:
                    Add(rects, j, 0, j + 5, b);
                    break;
                case TBandKind::Comb:
                    Add(rects, j, h - b, j + 5, h);
                    Add(rects, j + 5, 0, j + 10, b);
                    break;
                default:
                    break;
                }
            } else {
                Add(rects, j - 5, 0, j, h);
                if (colKind == TBandKind::FromEnd || colKind == TBandKind::StartThenEnd)
                    Add(rects, j, 2 * h - b, j + 5, h);
                else if (colKind == TBandKind::FromStart || colKind == TBandKind::EndThenStart)
                    Add(rects, j, 0, j + 5, b - h);
            }
        }
    }
}

gfx::Region BandRegion(int a, int b, int w, int h, int snap, TBandKind rowKind, TBandKind colKind) {
    std::vector<Rect> rects;
    BandRegion(rects, a, b, w, h, snap, rowKind, colKind);
    return MakeRegion(rects);
}

void RaggedRegion(std::vector<Rect>& rects, int a, int b, int w, int h, TTornKind rowKind,
                  TTornKind colKind) {
    if (rowKind != TTornKind::None) {
        // The jitter range is a seventh of the width while a < w, and 0 from then on.
        int range = a < w ? w / 7 : 0;
        for (int off = 0; off < h; off += 5) {
            int y2 = off + 5 + h % 5;
            switch (rowKind) {
            case TTornKind::FromEnd:
                Add(rects, w - a + Jitter(range), off, w, y2);
                break;
            case TTornKind::FromStart:
                Add(rects, 0, off, a + Jitter(range), y2);
                break;
            case TTornKind::FromCentre: {
                int j1 = Jitter(range);
                int j2 = Jitter(range);
                Add(rects, (w - a + j1) / 2, off, w / 2, y2);
                Add(rects, w / 2, off, (w + a + j2) / 2, y2);
                break;
            }
            case TTornKind::FromBothEnds: {
                int j1 = Jitter(range);
                int j2 = Jitter(range);
                // Each end takes half of a. With w = 100, a = 60 and no jitter, the right part
                // starts at 70 and the left part ends at 30.
                Add(rects, w - (a + j1) / 2, off, w, y2);
                Add(rects, 0, off, (a + j2) / 2, y2);
                break;
            }
            default:
                break;
            }
        }
    }
    if (colKind != TTornKind::None) {
        int range = b < h ? h / 7 : 0;
        for (int off = 0; off < w; off += 5) {
            int x2 = off + 5 + w % 5;
            switch (colKind) {
            case TTornKind::FromEnd:
                Add(rects, off, h - b + Jitter(range), x2, h);
                break;
            case TTornKind::FromStart:
                Add(rects, off, 0, x2, b + Jitter(range));
                break;
            case TTornKind::FromCentre: {
                int j1 = Jitter(range);
                int j2 = Jitter(range);
                Add(rects, off, (h - b + j1) / 2, x2, h / 2);
                Add(rects, off, h / 2, x2, (h + b + j2) / 2);
                break;
            }
            case TTornKind::FromBothEnds: {
                int j1 = Jitter(range);
                int j2 = Jitter(range);
                Add(rects, off, h - (b + j1) / 2, x2, h);
                Add(rects, off, 0, x2, (b + j2) / 2);
                break;
            }
            default:
                break;
            }
        }
    }
}

gfx::Region RaggedRegion(int a, int b, int w, int h, TTornKind rowKind, TTornKind colKind) {
    std::vector<Rect> rects;
    RaggedRegion(rects, a, b, w, h, rowKind, colKind);
    return MakeRegion(rects);
}

TSparkParams SparkParams(int travel, int side) {
    TSparkParams p;
    // Side 1000 and travel 300 give Depth 100, Cell 5, Cells 20 and Dense (300 / 5) / 4 = 15. Once
    // travel reaches side, Depth, Cells and Dense are all 0.
    p.Depth = travel < side ? side / 10 : 0;
    p.Cell = std::max(p.Depth / 20, 2);
    p.Cells = p.Depth / p.Cell;
    p.Dense = ((3 * p.Depth) / p.Cell) / 4;
    return p;
}

void SparkRegion(std::vector<Rect>& rects, int a, int b, int w, int h, TTornKind rowKind,
                 TTornKind colKind) {
    std::vector<uint64_t> present;
    SparkRegion(rects, a, b, w, h, rowKind, colKind, present);
}

void SparkRegion(std::vector<Rect>& rects, int a, int b, int w, int h, TTornKind rowKind,
                 TTornKind colKind, std::vector<uint64_t>& present) {
    if (rowKind != TTornKind::None) {
        TSparkParams p = SparkParams(a, w);
        int s = p.Cell;
        for (int off = 0; off < h; off += s / 2) {
            if (rowKind == TTornKind::FromEnd)
                Add(rects, w - a, off, w, off + s);
            else
                Add(rects, 0, off, a, off + s);
            for (int i = p.Cells; i >= 1; --i) {
                // Cell i is kept when Random(i) is at most f, where f is 1 for the Dense nearest
                // cells and 0 beyond them. i runs from the farthest cell inward, which fixes the
                // order of the draws.
                int f = i <= p.Dense ? 1 : 0;
                if (platform::Random(i) <= f) {
                    if (rowKind == TTornKind::FromEnd) {
                        // Cell i lies i cells past the solid edge: for FromEnd it covers x from w
                        // - a - i*s to w - a - (i-1)*s, and for the other kinds from a + (i-1)*s
                        // to a + i*s.
                        int x = w - a - i * s;
                        Add(rects, x, off, x + s, off + s);
                    } else {
                        int x = a + i * s;
                        Add(rects, x - s, off, x, off + s);
                    }
                }
            }
        }
    }
    if (colKind != TTornKind::None) {
        // Every column puts its cells in the same rows, so the region can be emitted band by
        // band: the region build then takes the rectangles in one pass instead of sorting and
        // splitting thousands of overlapping columns. The draws still go column by column,
        // farthest cell first.
        TSparkParams p = SparkParams(b, h);
        const int s = p.Cell, step = s / 2;
        present.clear(); // bit i-1: cell i is there
        for (int off = 0; off < w; off += step) {
            uint64_t bits = 0;
            for (int i = p.Cells; i >= 1; --i) {
                int f = i <= p.Dense ? 1 : 0;
                // At most 29 cells: s is at least Depth div 20 and at least 2.
                if (platform::Random(i) <= f)
                    bits |= uint64_t(1) << (i - 1);
            }
            present.push_back(bits);
        }
        // This is the right end of the last column's strip: w = 100 and s = 4 give 50 columns and
        // 49 * 2 + 4 = 102.
        const int solidRight = present.empty() ? 0 : int(present.size() - 1) * step + s;
        // Emits cell row i as runs of the columns that hold it; right = -1 means no run is open. A
        // column starting at or before the run's right end extends it: with s = 4 and step 2,
        // columns 0 and 2 give [0,4) and [4,8), which merge into [0,8).
        auto cells = [&](int i, int top) {
            int left = 0, right = -1;
            for (size_t c = 0; c < present.size(); ++c) {
                if (!((present[c] >> (i - 1)) & 1))
                    continue;
                int l = int(c) * step;
                if (right >= l) {
                    right = l + s;
                    continue;
                }
                if (right >= 0)
                    Add(rects, left, top, right, top + s);
                left = l;
                right = l + s;
            }
            if (right >= 0)
                Add(rects, left, top, right, top + s);
        };
        // Bands come out top to bottom: from the end the farthest cell is highest, so i runs down
        // and the solid part comes last.
        if (colKind == TTornKind::FromEnd) {
            for (int i = p.Cells; i >= 1; --i)
                cells(i, h - b - i * s);
            Add(rects, 0, h - b, solidRight, h);
        } else {
            Add(rects, 0, 0, solidRight, b);
            for (int i = 1; i <= p.Cells; ++i)
                cells(i, b + i * s - s);
        }
    }
}

gfx::Region SparkRegion(int a, int b, int w, int h, TTornKind rowKind, TTornKind colKind) {
    std::vector<Rect> rects;
    SparkRegion(rects, a, b, w, h, rowKind, colKind);
    return MakeRegion(rects);
}

// An 800 x 600 area at percent 30 gives 600 / 50 + 30 / 10 = 15. The floor of 1 keeps the grid
// loops moving on tiny areas.
int BlockSize(int w, int h, int percent) {
    return std::max(std::min(w, h) / 50 + percent / 10, 1);
}

void BlockRegion(std::vector<Rect>& rects, int w, int h, int percent) {
    int d = BlockSize(w, h, percent);
    // Each square reaches d past its grid point on every side, so neighbouring squares overlap,
    // and those in the first row and column start at -d.
    for (int x = 0; x < w; x += d)
        for (int y = 0; y < h; y += d)
            if (platform::Random(100) < percent)
                rects.push_back({x - d, y - d, x + d, y + d});
}

gfx::Region BlockRegion(int w, int h, int percent) {
    std::vector<Rect> rects;
    BlockRegion(rects, w, h, percent);
    return MakeRegion(rects);
}

namespace {

// Smallest integer >= num / den for den > 0.
inline int64_t CeilDiv(int64_t num, int64_t den) {
    // Division truncates toward zero, so a negative quotient is already the ceiling: -7 / 2 gives
    // -3, which is kept because -6 >= -7. By contrast, 7 / 2 gives 3, which is raised to 4 because
    // 6 < 7.
    int64_t q = num / den;
    return q * den < num ? q + 1 : q;
}

// Where an edge crosses the centre line of row y, as the first pixel whose centre is at or
// right of the crossing; false when the row's centre line misses the edge. Row centres lie
// halfway between integer coordinates, so they never pass through a corner and every row
// crosses none or exactly two edges.
inline bool Crossing(int x0, int y0, int x1, int y1, int y, int64_t& firstPixel) {
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // The half-open range counts a shared vertex for one edge only, and makes horizontal edges
    // cross nothing.
    if (y < y0 || y >= y1)
        return false;
    // Pixel x is right of the crossing xc when x + 1/2 >= xc, i.e. x >= ceil(xc - 1/2); with
    // xc = x0 + (x1 - x0)(y + 1/2 - y0)/(y1 - y0), doubled to stay in integers.
    int64_t dy = int64_t(y1) - y0;
    int64_t num = (2 * int64_t(x0) - 1) * dy + (int64_t(x1) - x0) * (2 * (int64_t(y) - y0) + 1);
    // For the edge (0,0)-(10,10) at y = 4, num = -1 * 10 + 10 * 9 = 80 and 80 / 20 = 4. The
    // crossing is at 4.5, and pixel 4's centre lies on it.
    firstPixel = CeilDiv(num, 2 * dy);
    return true;
}

} // namespace

void TriangleRegion(std::vector<Rect>& rects, int x1, int y1, int x2, int y2, int x3, int y3) {
    int top = std::min({y1, y2, y3});
    int bottom = std::max({y1, y2, y3});
    for (int y = top; y < bottom; ++y) {
        int64_t c[3];
        int n = 0;
        if (Crossing(x1, y1, x2, y2, y, c[n]))
            ++n;
        if (Crossing(x2, y2, x3, y3, y, c[n]))
            ++n;
        // The third edge is tested only when fewer than two edges crossed, which also keeps the
        // writes within the three slots of c.
        if (n < 2 && Crossing(x3, y3, x1, y1, y, c[n]))
            ++n;
        // The left crossing's first pixel is included and the right one's is not. A span of zero
        // width, as from three points on one line, is dropped by Add.
        if (n == 2)
            Add(rects, int(std::min(c[0], c[1])), y, int(std::max(c[0], c[1])), y + 1);
    }
}

gfx::Region TriangleRegion(int x1, int y1, int x2, int y2, int x3, int y3) {
    std::vector<Rect> rects;
    TriangleRegion(rects, x1, y1, x2, y2, x3, y3);
    return MakeRegion(rects);
}

} // namespace pic
