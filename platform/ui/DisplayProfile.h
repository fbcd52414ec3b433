#pragma once
// The colour profile of a monitor, as colour daemons publish it for every program to use.

#include "gfx/Geometry.h"

#include <cstdint>
#include <vector>

namespace platform::ui {

// The ICC profile bytes of the monitor that shows the centre of area (root coordinates; an
// empty area means the monitor MonitorRects lists first). On X11 the root window carries them
// as _ICC_PROFILE (the first monitor in the server's order) and _ICC_PROFILE_<n> (its n-th
// one), the first standing in for a monitor without its own. Empty when none is published,
// without a display, and on systems where this is not read.
std::vector<uint8_t> DisplayColorProfile(const gfx::Rect& area);

} // namespace platform::ui
