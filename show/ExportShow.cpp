#include "show/ExportShow.h"

#include "platform/MainThread.h"
#include "platform/VirtualClock.h"
#include "settings/SaverSetting.h"
#include "show/ExportVideo.h"
#include "show/FullscreenFormP.h"

#include <algorithm>

namespace show {

uint64_t FrameTimeMs(int64_t index, int fps) {
    return uint64_t(index) * 1000 / uint64_t(fps);
}

namespace {

// A guess at the length of the run in milliseconds, for the time-left display only: every
// picture comes in through a full transition and then stands for the interval.
uint64_t EstimatedRunMs(const pic::TSkivoscreen& viewer, int ticks) {
    unsigned step = std::max<unsigned>(viewer.Step(), 1);
    uint64_t steps = (100 + step - 1) / step;
    uint64_t transition = (steps - 1) * viewer.Delay.load();
    uint64_t interval = uint64_t(std::max(settings::SaverSetting.ImageInterval, 0)) * 1000;
    return 100 + uint64_t(ticks) * (transition + interval);
}

} // namespace

TExportStats RunShowExport(const TExportPlan& plan, const TFrameSink& sink,
                           const TExportProgress& progress) {
    platform::SetMainThread();
    platform::TVirtualClock clock;
    TExportStats stats;
    const auto& list = settings::SaverSetting.PictureList;
    const int pictures = list ? int(list->size()) : 0;
    const int tickLimit = plan.Frames ? -1 : plan.Rounds * pictures;
    bool shown = false;
    std::optional<uint64_t> end;

    TRunSkivoscreen runner(nullptr, false);
    runner.Viewer->ParentResized(plan.Width, plan.Height);
    // A run of rounds takes every entry Rounds times, the ones that fail to load included,
    // and ends the moment the driver would take one more; the driver's own tick does the rest.
    runner.PictureLimit = tickLimit;
    auto tick = std::move(runner.ShowTimer.OnTimer);
    runner.ShowTimer.OnTimer = [&](platform::ui::TTimer* timer) {
        if (tickLimit >= 0 && runner.PicturesTaken >= tickLimit) {
            end = clock.Now64();
            runner.ShowTimer.SetEnabled(false);
            return;
        }
        tick(timer);
        // A backdrop that stands in for pictures that all failed is no picture shown.
        const bool loaded = runner.Viewer->Running() && !runner.ShownPicture().empty();
        if (loaded) {
            ++stats.Ticks;
            shown = true;
        }
        if (!loaded && (!shown || (tickLimit >= 0 && runner.PicturesTaken >= tickLimit))) {
            // Tries that brought no picture: none can be shown at all, or the last entries
            // of the last round failed and the round is over.
            end = clock.Now64();
            runner.ShowTimer.SetEnabled(false);
        }
    };

    std::optional<int64_t> total = plan.Frames;
    if (!total) {
        uint64_t ms = EstimatedRunMs(*runner.Viewer, tickLimit);
        total = int64_t((ms * uint64_t(plan.Fps) + 999) / 1000);
    }

    uint64_t drawn = ~uint64_t(0);
    for (int64_t index = 0; !plan.Frames || index < *plan.Frames; ++index) {
        const uint64_t t = FrameTimeMs(index, plan.Fps);
        clock.AdvanceTo(t);
        if (end && *end <= t)
            break;
        // Nothing is due any more: the show stands on this frame for good.
        const bool still = !clock.NextDue();
        const bool unchanged = clock.Events() == drawn;
        if (!unchanged)
            runner.Viewer->PaintHandler();
        drawn = clock.Events();
        sink(runner.Viewer->PaintBuffer, unchanged);
        ++stats.Frames;
        if (progress)
            progress(stats.Frames, std::max(*total, stats.Frames));
        if (still && !plan.Frames)
            break;
    }
    if (!shown)
        throw TExportError("none of the saver's pictures could be shown (missing or unreadable "
                           "files)");
    return stats;
}

} // namespace show
