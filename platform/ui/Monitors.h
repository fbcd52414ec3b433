#pragma once
// The monitors the screen is shown on, each a rectangle of the root window.

#include "gfx/Geometry.h"

#include <vector>

namespace platform::ui {

// The active monitors as the X server's RandR extension lists them (the primary one first,
// then left to right, top to bottom), as DistinctMonitors leaves them. Without RandR monitors, or
// without a display, one monitor covering the whole screen (empty without a display). Under
// Wayland the compositor's outputs where its layout puts them, left to right.
std::vector<gfx::Rect> MonitorRects();

// The monitors a show can use: a monitor that lies wholly inside another (a mirrored one, or
// a smaller clone) is left out, since a show there would be painted over by the other's; of
// equal ones the first stays. The order is kept.
std::vector<gfx::Rect> DistinctMonitors(const std::vector<gfx::Rect>& monitors);

// The rectangle every monitor lies in (root coordinates); empty without a display.
gfx::Rect MonitorsBounds(const std::vector<gfx::Rect>& monitors);

} // namespace platform::ui
