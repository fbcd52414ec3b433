/*
 * Lists monitor rectangles in screen coordinates. On Wayland they come from the compositor's
 * outputs. On X they come from RandR 1.5 monitors, with the first primary moved to the front and
 * the rest sorted left to right, then top to bottom. Both paths pass through DistinctMonitors. On
 * X, if nothing is left, the whole default screen is used.
 */
#include "platform/ui/Monitors.h"

#include "platform/ui/Desktop.h"
#include "platform/ui/wayland/WaylandDisplay.h"
#include "platform/ui/x11/XDisplay.h"

#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace platform::ui {

std::vector<gfx::Rect> MonitorRects() {
    std::vector<gfx::Rect> rects;
    if (wayland::Chosen()) {
        for (const wayland::TOutput& o : wayland::Outputs())
            rects.push_back(o.Rect);
        return DistinctMonitors(rects);
    }
    Display* d = fl_display ? fl_display : SharedDisplay();
    if (!d)
        return rects;
    Window root = DefaultRootWindow(d);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Monitors came with RandR 1.5.
    if (XRRQueryExtension(d, &eventBase, &errorBase) && XRRQueryVersion(d, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 5))) {
        int count = 0;
        XRRMonitorInfo* info = XRRGetMonitors(d, root, True, &count);
        bool primarySeen = false;
        for (int i = 0; info && i < count; ++i) {
            const XRRMonitorInfo& m = info[i];
            if (m.width <= 0 || m.height <= 0)
                continue;
            gfx::Rect r{m.x, m.y, m.x + m.width, m.y + m.height};
            // The primary monitor leads: the first show is the one a single-monitor user knows.
            if (m.primary && !primarySeen) {
                rects.insert(rects.begin(), r);
                primarySeen = true;
            } else {
                rects.push_back(r);
            }
        }
        if (info)
            XRRFreeMonitors(info);
        auto order = [](const gfx::Rect& a, const gfx::Rect& b) {
            return a.Left != b.Left ? a.Left < b.Left : a.Top < b.Top;
        };
        // Sorting starts after the primary so that it stays first; for example, non-primary
        // monitors at x 1920 and x 0 come out as 0, then 1920.
        std::sort(rects.begin() + (primarySeen ? 1 : 0), rects.end(), order);
    }
    rects = DistinctMonitors(rects);
    // Covers an old RandR, a failed query and all monitors being dropped, so an open display
    // always yields at least one rectangle.
    if (rects.empty()) {
        int screen = DefaultScreen(d);
        rects.push_back({0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)});
    }
    return rects;
}

} // namespace platform::ui
