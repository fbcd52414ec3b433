#pragma once
// The slow pan and zoom of a standing picture: each frame is the picture's own area of a still
// frame, enlarged a little and drawn back over the same area. Everything outside that area
// (bars, backdrop) is never read nor written, so no bar appears that was not there.

#include "gfx/Bitmap.h"
#include "gfx/Geometry.h"

#include <cstdint>
#include <vector>

namespace pic {

struct TPanZoom {
    // The zoom reached at the end of the motion (1 = none).
    double EndZoom = 1.08;
    // Where the enlarged view drifts to, as a share of the room it has (0 = left or top edge,
    // 1 = right or bottom edge, 0.5 = straight into the middle).
    double TargetX = 0.5, TargetY = 0.5;
};

// Sampling tables reused from frame to frame, so that frames allocate nothing once sized.
struct TPanZoomScratch {
    std::vector<int32_t> X0;
    std::vector<uint16_t> FX;
    std::vector<uint32_t> Left, Right; // byte offsets of each column's two source pixels
    // Source rows already resampled across, 8.8 fixed point: two for each half of the frame's
    // rows, which large frames draw on two threads.
    std::vector<uint16_t> Rows[4];
    // Per block of eight channels, for the byte-shuffling forms: where its source bytes start,
    // which of them each channel takes, and their weights.
    std::vector<uint32_t> BlockBase;
    std::vector<uint8_t> BlockPairs, BlockLefts, BlockWeights;
};

// A motion that drifts toward one of the four corners, chosen from the seed.
TPanZoom PanZoomTowardCorner(uint32_t seed, double endZoom = 1.08);

// The frame of the motion at progress (0..1, clamped) into out: inside area, the view of still
// (bilinear); elsewhere out is left untouched. At progress 0 the area is an exact copy of still.
// still and out have the same size; area is clipped to it.
void ComposePanZoom(const gfx::Bitmap& still, const gfx::Rect& area, const TPanZoom& motion,
                    double progress, gfx::Bitmap& out, TPanZoomScratch& scratch);

} // namespace pic
