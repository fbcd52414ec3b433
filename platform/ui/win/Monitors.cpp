/*
 * Lists the monitors' rectangles in desktop coordinates, the primary one first and the rest
 * ordered by left edge, then top edge. AddMonitor gathers each monitor that EnumDisplayMonitors
 * reports into a TFound and puts the first primary at the front; MonitorRects sorts the others,
 * passes the list through DistinctMonitors and falls back to the primary screen's size when
 * nothing is left.
 */
#include "platform/ui/Monitors.h"

#include <windows.h>

#include <algorithm>

namespace platform::ui {

namespace {

struct TFound {
    std::vector<gfx::Rect> Rects;
    bool PrimarySeen = false;
};

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* found = reinterpret_cast<TFound*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info))
        return TRUE;
    const RECT& m = info.rcMonitor;
    gfx::Rect r{m.left, m.top, m.right, m.bottom};
    // Returning TRUE here skips the monitor and keeps the enumeration going.
    if (r.IsEmpty())
        return TRUE;
    // The primary monitor leads: the first show is the one a single-monitor user knows.
    if ((info.dwFlags & MONITORINFOF_PRIMARY) && !found->PrimarySeen) {
        found->Rects.insert(found->Rects.begin(), r);
        found->PrimarySeen = true;
    } else {
        found->Rects.push_back(r);
    }
    return TRUE;
}

} // namespace

std::vector<gfx::Rect> MonitorRects() {
    TFound found;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&found));
    std::vector<gfx::Rect>& rects = found.Rects;
    auto order = [](const gfx::Rect& a, const gfx::Rect& b) {
        return a.Left != b.Left ? a.Left < b.Left : a.Top < b.Top;
    };
    // Index 0 stays out of the sort only when it holds the primary; with the primary at 0 and
    // others at left -1280 and 1920, the order is primary, -1280, 1920.
    std::sort(rects.begin() + (found.PrimarySeen ? 1 : 0), rects.end(), order);
    rects = DistinctMonitors(rects);
    if (rects.empty())
        rects.push_back({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    return rects;
}

} // namespace platform::ui
