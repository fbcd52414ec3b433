#pragma once
// The region builders of the band, torn-edge, sparkle, dissolve and triangle transitions.
//
// Each builder has two forms: one appends the rectangles it is made of to a vector, in the
// order they are generated (the pure geometry, and the way the effects build a frame without
// allocating: all rectangles of a frame go into one array and the region is made once), and one
// that returns the region itself. In every builder A is a distance along x (0..2W), B one along
// y (0..2H); RowKind chooses the horizontal bands (growing with A), ColKind the vertical ones
// (growing with B), and kind None adds nothing for that direction.

#include "gfx/Geometry.h"
#include "gfx/Region.h"

#include <cstdint>
#include <vector>

namespace pic {

// The bands BandRegion adds along one axis. End is the right edge for rows and the bottom for
// columns, Start the left or top; the values are those the effect descriptions number.
enum class TBandKind : uint8_t {
    None = 0,
    FromEnd = 1,      // from the right (bottom)
    FromStart = 2,    // from the left (top)
    Comb = 3,         // alternate bands from both sides, first half only
    StartThenEnd = 4, // left then right (top then bottom)
    EndThenStart = 5, // right then left (bottom then top)
};

// The torn edges of RaggedRegion (and, FromEnd or not, the sparkle edges of SparkRegion).
enum class TTornKind : uint8_t {
    None = 0,
    FromEnd = 1,      // from the right (bottom)
    FromStart = 2,    // from the left (top)
    FromCentre = 3,   // split from the centre outward
    FromBothEnds = 4, // closing from both edges inward
};

// 5-pixel bands every 10 pixels; A (or B) runs to 2W (2H): the even bands fill in the first
// half, the odd ones in the second. A band less than Snap pixels short of full length in the
// first half is drawn at full length.
void BandRegion(std::vector<gfx::Rect>& rects, int a, int b, int w, int h, int snap,
                TBandKind rowKind, TBandKind colKind);
gfx::Region BandRegion(int a, int b, int w, int h, int snap, TBandKind rowKind, TBandKind colKind);

// Strips 5 pixels apart whose ends move by Random(R) - Random(R), R being a seventh of the side
// until the edge reaches the far side. Draws from platform::Random in strip order.
void RaggedRegion(std::vector<gfx::Rect>& rects, int a, int b, int w, int h, TTornKind rowKind,
                  TTornKind colKind);
gfx::Region RaggedRegion(int a, int b, int w, int h, TTornKind rowKind, TTornKind colKind);

// The sprinkled zone ahead of a sparkle edge on a side of length `side` when the edge has
// travelled `travel`: Depth (L), cell size (s), cells per row (k) and the number of cells (t)
// that are drawn with the higher probability.
struct TSparkParams {
    int Depth = 0;
    int Cell = 2;
    int Cells = 0;
    int Dense = 0;
    friend bool operator==(const TSparkParams&, const TSparkParams&) = default;
};
TSparkParams SparkParams(int travel, int side);

// A solid part growing from an edge with square cells sprinkled ahead of it, the first cell
// always present. FromEnd grows from the right (bottom), any other kind from the left (top). The
// rows come out strip by strip; the columns, whose cells share their rows, come out already merged
// into bands (the same pixels, far fewer rectangles).
void SparkRegion(std::vector<gfx::Rect>& rects, int a, int b, int w, int h, TTornKind rowKind,
                 TTornKind colKind);
// The same with the storage for the columns' cells given, so that frames do not allocate.
void SparkRegion(std::vector<gfx::Rect>& rects, int a, int b, int w, int h, TTornKind rowKind,
                 TTornKind colKind, std::vector<uint64_t>& present);
gfx::Region SparkRegion(int a, int b, int w, int h, TTornKind rowKind, TTornKind colKind);

// Half the side of the dissolve's squares, which is also the spacing of their grid.
int BlockSize(int w, int h, int percent);

// Squares 2d wide centred on a d-spaced grid, each chosen with probability `percent` (one draw
// per grid point, columns outer).
void BlockRegion(std::vector<gfx::Rect>& rects, int w, int h, int percent);
gfx::Region BlockRegion(int w, int h, int percent);

// The triangle's pixels as one row span per row: the pixels whose centres lie inside it, those
// on a left edge included and those on a right edge left out, so triangles sharing an edge
// neither overlap nor leave a gap there. A triangle is convex, so the winding rule gives the
// same pixels.
void TriangleRegion(std::vector<gfx::Rect>& rects, int x1, int y1, int x2, int y2, int x3, int y3);
gfx::Region TriangleRegion(int x1, int y1, int x2, int y2, int x3, int y3);

} // namespace pic
