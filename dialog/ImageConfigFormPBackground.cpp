#include "dialog/ImageConfigFormPBackground.h"

#include "gfx/Draw.h"

namespace dialog {

namespace {

using gfx::RGB;

void HLine(gfx::Bitmap& b, int x0, int x1, int y, gfx::TColor c) {
    gfx::FillRect(b, {x0, y, x1 + 1, y + 1}, c);
}
void VLine(gfx::Bitmap& b, int x, int y0, int y1, gfx::TColor c) {
    gfx::FillRect(b, {x, y0, x + 1, y1 + 1}, c);
}

// A small closed box seen from the front and above: front, top and side faces with a dark
// outline. (x, y) is the front face's top-left corner.
void BoxGlyph(gfx::Bitmap& b, int x, int y) {
    const int size = 10, depth = 4;
    const gfx::TColor outline = RGB(60, 58, 54);
    gfx::FillRect(b, {x, y, x + size, y + size}, RGB(236, 233, 226));
    for (int i = 1; i <= depth; ++i) {
        // Top face: each row shifted right by one; side face: each column raised by one.
        HLine(b, x + i, x + size - 1 + i, y - i, RGB(250, 249, 245));
        VLine(b, x + size - 1 + i, y - i, y + size - 1 - i, RGB(176, 172, 164));
    }
    HLine(b, x, x + size - 1, y, outline);
    HLine(b, x, x + size - 1, y + size - 1, outline);
    VLine(b, x, y, y + size - 1, outline);
    VLine(b, x + size - 1, y, y + size - 1, outline);
    HLine(b, x + depth, x + size - 1 + depth, y - depth, outline);
    VLine(b, x + size - 1 + depth, y - depth, y + size - 1 - depth, outline);
    for (int i = 1; i < depth; ++i) {
        b.SetPixel(x + i, y - i, outline);
        b.SetPixel(x + size - 1 + i, y - i, outline);
        b.SetPixel(x + size - 1 + i, y + size - 1 - i, outline);
    }
    // The lid's seam across the front.
    HLine(b, x + 1, x + size - 2, y + 3, RGB(160, 156, 148));
}

} // namespace

gfx::Bitmap DialogBackground() {
    const int w = DialogWidth, h = DialogHeight;
    gfx::Bitmap b(w, h);
    const gfx::TColor face = RGB(212, 208, 200);
    gfx::FillRect(b, {0, 0, w, h}, face);

    // Left band, a little darker towards the edge.
    for (int x = 2; x < LeftBandRight; ++x) {
        int shade = 160 + (x - 2) * 12 / (LeftBandRight - 2);
        VLine(b, x, TitleBandBottom, h - 3,
              RGB(uint8_t(shade), uint8_t(shade - 4), uint8_t(shade - 10)));
    }
    VLine(b, LeftBandRight, TitleBandBottom, h - 3, RGB(236, 234, 228));

    // Title band, shaded from top to bottom, with a light line beneath.
    for (int y = 2; y < TitleBandBottom; ++y) {
        int shade = 184 - (y - 2) * 34 / (TitleBandBottom - 2);
        HLine(b, 2, w - 3, y, RGB(uint8_t(shade), uint8_t(shade - 4), uint8_t(shade - 10)));
    }
    HLine(b, 2, w - 3, TitleBandBottom - 1, RGB(128, 124, 118));
    HLine(b, 2, w - 3, TitleBandBottom, RGB(240, 238, 232));
    BoxGlyph(b, 24, 11);

    // The window's own raised frame: light outside edge above and left, shadows below and right.
    HLine(b, 0, w - 1, 0, RGB(236, 234, 228));
    VLine(b, 0, 0, h - 1, RGB(236, 234, 228));
    HLine(b, 1, w - 2, 1, RGB(255, 255, 255));
    VLine(b, 1, 1, h - 2, RGB(255, 255, 255));
    HLine(b, 0, w - 1, h - 1, RGB(64, 64, 64));
    VLine(b, w - 1, 0, h - 1, RGB(64, 64, 64));
    HLine(b, 1, w - 2, h - 2, RGB(128, 128, 128));
    VLine(b, w - 2, 1, h - 2, RGB(128, 128, 128));
    return b;
}

} // namespace dialog
