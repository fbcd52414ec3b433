/*
 * Reduces the monitor list to the rectangles a show can use, and finds the rectangle that holds
 * them all.
 */
#include "platform/ui/Monitors.h"

#include <algorithm>

namespace platform::ui {

// A rectangle is dropped when a different one contains it, or when an equal one comes before it;
// empty ones are dropped too. For [A, A, B inside A] only the first A stays.
std::vector<gfx::Rect> DistinctMonitors(const std::vector<gfx::Rect>& monitors) {
    auto inside = [](const gfx::Rect& a, const gfx::Rect& b) {
        return a.Left >= b.Left && a.Top >= b.Top && a.Right <= b.Right && a.Bottom <= b.Bottom;
    };
    std::vector<gfx::Rect> kept;
    for (size_t i = 0; i < monitors.size(); ++i) {
        bool covered = false;
        for (size_t j = 0; j < monitors.size() && !covered; ++j)
            covered =
                j != i && inside(monitors[i], monitors[j]) && (monitors[i] != monitors[j] || j < i);
        if (!covered && !monitors[i].IsEmpty())
            kept.push_back(monitors[i]);
    }
    return kept;
}

// Each side is widened to the outermost monitor's; (0,0,1920,1080) and (1920,0,3200,1024) give
// (0,0,3200,1080).
gfx::Rect MonitorsBounds(const std::vector<gfx::Rect>& monitors) {
    if (monitors.empty())
        return {};
    gfx::Rect r = monitors.front();
    for (const gfx::Rect& m : monitors) {
        r.Left = std::min(r.Left, m.Left);
        r.Top = std::min(r.Top, m.Top);
        r.Right = std::max(r.Right, m.Right);
        r.Bottom = std::max(r.Bottom, m.Bottom);
    }
    return r;
}

} // namespace platform::ui
