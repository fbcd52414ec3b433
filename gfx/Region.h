#pragma once
// A set of pixels built from rectangles, rounded rectangles and polygons, with the region
// algebra done by pixman. Curved shapes are rasterized here into row spans first.

#include "gfx/Geometry.h"

#include <pixman.h>

#include <cstddef>
#include <span>
#include <vector>

namespace gfx {

class Region {
public:
    Region();
    ~Region();
    Region(const Region& o);
    Region& operator=(const Region& o);
    Region(Region&& o) noexcept;
    Region& operator=(Region&& o) noexcept;

    // Each Set* replaces the content; a rectangle with Right <= Left or Bottom <= Top is empty.
    void Clear();
    void SetRect(const Rect& r);
    // The union of many rectangles made in one step (uniting them one by one costs far more).
    void SetRects(std::span<const Rect> rects);
    // The Windows rounded-rectangle region: quarter-ellipse corners EW wide and EH high; an
    // ellipse wider or higher than the rectangle is clamped to its width or height.
    void SetRoundRect(const Rect& r, int ew, int eh);
    // Polygon closed back to its first point, winding fill rule.
    void SetPolygon(std::span<const Point> points);

    void Union(const Region& o);
    void Intersect(const Region& o);
    void Xor(const Region& o);
    void Offset(int dx, int dy);

    bool IsEmpty() const;
    bool Contains(int x, int y) const;
    Rect Bounds() const;
    // The region's disjoint rectangles in y-x banded order.
    std::span<const Rect> Rects() const;

    friend bool operator==(const Region& a, const Region& b);

    pixman_region32_t* Native() { return &FRegion; }
    const pixman_region32_t* Native() const { return &FRegion; }

private:
    pixman_region32_t FRegion;
    std::vector<Rect> FScratch; // row spans of curved shapes, reused between frames
};

} // namespace gfx
