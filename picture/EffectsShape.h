#pragma once
// The region styles (58..117, 123..127), the cross-fade (118) and the rotations (119..122).
// Each family's arguments come from a pure function of the frame variables and the row's rule,
// so the geometry of a style can be checked without drawing. The accessors below read a style's
// row of the table and answer nothing for a style of another family.

#include "gfx/Geometry.h"
#include "picture/Effects.h"
#include "picture/RegionHelpers.h"

#include <optional>
#include <utility>
#include <vector>

namespace pic {

// Arguments of BandRegion for the band, comb and crossed-bar styles (not 99, which intersects
// two band regions: BarCrossingArgs).
struct TBandArgs {
    int A = 0, B = 0, Snap = 0;
    TBandKind RowKind = TBandKind::None, ColKind = TBandKind::None;
    friend bool operator==(const TBandArgs&, const TBandArgs&) = default;
};
std::optional<TBandArgs> BandArgs(int style, const TFrameVars& v);
// Style 99: the new picture shows where bars of the first region meet bars of the second.
std::pair<TBandArgs, TBandArgs> BarCrossingArgs(const TFrameVars& v);

// Arguments of RaggedRegion for the torn-edge styles.
struct TRaggedArgs {
    int A = 0, B = 0;
    TTornKind RowKind = TTornKind::None, ColKind = TTornKind::None;
    friend bool operator==(const TRaggedArgs&, const TRaggedArgs&) = default;
};
std::optional<TRaggedArgs> RaggedArgs(int style, const TFrameVars& v);

// Arguments of SparkRegion for the sparkle wipes (A = X, B = Y).
std::optional<TRaggedArgs> SparkArgs(int style, const TFrameVars& v);

// The curved wipes and ovals. For style 85 this is the shrinking oval; the region is the frame
// rectangle exclusive-or it.
std::optional<TRoundRect> RoundRectArgs(int style, const TFrameVars& v);

// The triangles of styles 110..117 in the order they are combined; empty for other styles.
std::vector<TTriangle> Triangles(int style, const TFrameVars& v);

// The rotations: the point the new picture turns about, and the angle at a progress.
gfx::Point RotationCentre(TCorner pivot, const TFrameVars& v);
double RotationAngle(int progress);

} // namespace pic
