/*
 * Reads the ICC colour profile of the monitor that holds a given area from the root window's
 * properties. ServerMonitorIndex finds the RandR monitor that contains the area's centre.
 * DisplayColorProfile reads the property with that index appended. It falls back to the unsuffixed
 * property for index 0 or when no such property exists.
 */
#include "platform/ui/DisplayProfile.h"

#include "platform/ui/Monitors.h"
#include "platform/ui/x11/XDisplay.h"

#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <string>

namespace platform::ui {

namespace {

// Real profiles are a few kilobytes; a display's largest LUT profiles stay well below this.
constexpr long MaxProfileBytes = 16L << 20;

std::vector<uint8_t> RootProperty(Display* d, const std::string& name) {
    std::vector<uint8_t> bytes;
    // True only looks up an existing atom, so a property name never set on this server gives None
    // and an empty result.
    Atom atom = XInternAtom(d, name.c_str(), True);
    if (atom == None)
        return bytes;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Lengths are in 32-bit units.
    if (XGetWindowProperty(d, DefaultRootWindow(d), atom, 0, MaxProfileBytes / 4, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data && format == 8 && after == 0)
        bytes.assign(data, data + count);
    // A rejected read may still return data, so it is freed in every case; bytes are kept only for
    // 8-bit properties that fit whole (after is 0).
    if (data)
        XFree(data);
    return bytes;
}

// The monitor's position in the server's own list (the order the profile names count in).
int ServerMonitorIndex(Display* d, const gfx::Rect& area) {
    gfx::Rect r = area;
    if (r.Width() <= 0 || r.Height() <= 0) {
        std::vector<gfx::Rect> monitors = MonitorRects();
        if (monitors.empty())
            return 0;
        r = monitors.front();
    }
    // For example, an area from 100,50 to 300,250 has its centre at (200,150). A monitor contains
    // it when it lies within the monitor's half-open bounds.
    const int cx = r.Left + r.Width() / 2, cy = r.Top + r.Height() / 2;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(d, &eventBase, &errorBase) || !XRRQueryVersion(d, &major, &minor) ||
        !(major > 1 || (major == 1 && minor >= 5)))
        return 0;
    int count = 0, found = 0;
    XRRMonitorInfo* info = XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
    for (int i = 0; info && i < count; ++i) {
        const XRRMonitorInfo& m = info[i];
        if (cx >= m.x && cx < m.x + m.width && cy >= m.y && cy < m.y + m.height) {
            found = i;
            break;
        }
    }
    if (info)
        XRRFreeMonitors(info);
    return found;
}

} // namespace

std::vector<uint8_t> DisplayColorProfile(const gfx::Rect& area) {
    Display* d = fl_display ? fl_display : SharedDisplay();
    if (!d)
        return {};
    const int index = ServerMonitorIndex(d, area);
    if (index > 0) {
        std::vector<uint8_t> own = RootProperty(d, "_ICC_PROFILE_" + std::to_string(index));
        if (!own.empty())
            return own;
    }
    return RootProperty(d, "_ICC_PROFILE");
}

} // namespace platform::ui
