#pragma once
// The monitors the screen is shown on, each a rectangle of the root window.

#include "gfx/Geometry.h"

#include <vector>

namespace platform::ui {

// The active monitors as the X server's RandR extension lists them (the primary one first,
// then left to right, top to bottom). Without RandR monitors, or without a display, one
// monitor covering the whole screen (empty without a display).
std::vector<gfx::Rect> MonitorRects();

// The rectangle every monitor lies in (root coordinates); empty without a display.
gfx::Rect MonitorsBounds(const std::vector<gfx::Rect>& monitors);

} // namespace platform::ui
