// The Windows build has no lcms2 yet: every picture keeps the colours it was decoded with (CMYK
// ones the plain ink formula), as with colour management turned off.
#include "gfx/ColorProfile.h"

namespace gfx {

class ColorTransform {};

ColorTransformCache::ColorTransformCache() = default;
ColorTransformCache::~ColorTransformCache() = default;

const std::shared_ptr<const ColorTransform>* ColorTransformCache::Find(const Key&) {
    return nullptr;
}

void ColorTransformCache::Keep(const Key&, std::shared_ptr<const ColorTransform>) {}

ColorConversion PrepareColors(const ColorOptions&, const SourceColor&, bool, PixelLayout,
                              PixelLayout) {
    return {};
}

void ColorConversion::Rows(const uint8_t*, size_t, uint8_t*, size_t, int, int, int) const {}

bool ConvertColors(const ColorOptions&, const SourceColor&, bool, PixelLayout, const uint8_t*,
                   size_t, PixelLayout, uint8_t*, size_t, int, int) {
    return false;
}

SourceColor ColorFromChromaticities(const double*, double) {
    return {};
}

SourceColor ColorFromNclx(int, int) {
    return {};
}

} // namespace gfx
