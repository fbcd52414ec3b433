#pragma once
// The slideshow of the loaded saver, run headless on a virtual clock and taken frame by frame:
// the real driver and picture control, with the driver's timer and the animation thread's
// pacing moved on by the length of a video frame instead of the wall clock.

#include "gfx/Bitmap.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace show {

struct TExportPlan {
    int Width = 1920, Height = 1080, Fps = 30;
    // With Frames the video has exactly that many; otherwise it ends when the driver is about
    // to start round Rounds + 1 of the picture list.
    std::optional<int64_t> Frames;
    int Rounds = 1;
};

struct TExportStats {
    int64_t Frames = 0;
    int Ticks = 0; // pictures the driver took in
};

// Called for every frame in order; unchanged is true when nothing was drawn since the last one.
using TFrameSink = std::function<void(const gfx::Bitmap& frame, bool unchanged)>;
// Frames done so far, and the total when it is known.
using TExportProgress = std::function<void(int64_t done, std::optional<int64_t> total)>;

// The moment of frame index at fps, in milliseconds.
uint64_t FrameTimeMs(int64_t index, int fps);

// Runs the show of settings::SaverSetting (loaded already) from the moment its window would
// appear. Throws TExportError when no picture can be shown at all.
TExportStats RunShowExport(const TExportPlan& plan, const TFrameSink& sink,
                           const TExportProgress& progress = {});

} // namespace show
