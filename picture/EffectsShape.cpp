// Placeholder until the region and pixel styles land.
#include "picture/Effects.h"
namespace pic {
const TRegionFn RegionEffects[128] = {};
const TPixelFn PixelEffects[128] = {};
} // namespace pic
