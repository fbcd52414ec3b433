#include "dialog/BackgroundImage.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

namespace dialog {

TBackgroundImage::TBackgroundImage(int x, int y, const gfx::Bitmap& picture)
    : Fl_Widget(x, y, picture.Width(), picture.Height()) {
    box(FL_NO_BOX);
    FPixels.resize(size_t(picture.Width()) * size_t(picture.Height()) * 3);
    uchar* d = FPixels.data();
    for (int py = 0; py < picture.Height(); ++py) {
        const uint8_t* s = picture.ScanLine(py);
        for (int px = 0; px < picture.Width(); ++px, s += 3, d += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
    FImage = std::make_unique<Fl_RGB_Image>(FPixels.data(), picture.Width(), picture.Height(), 3);
}

void TBackgroundImage::draw() {
    FImage->draw(x(), y());
}

int TBackgroundImage::handle(int event) {
    // The pointer in the picture's coordinates, from the screen position: the window may have
    // moved since the event was queued.
    int px = Fl::event_x_root() - (window() ? window()->x() : 0) - x();
    int py = Fl::event_y_root() - (window() ? window()->y() : 0) - y();
    switch (event) {
    case FL_PUSH:
        if (OnMouseDown)
            OnMouseDown(px, py);
        return 1;
    case FL_DRAG:
        if (OnMouseMove)
            OnMouseMove(px, py);
        return 1;
    case FL_RELEASE:
        // The toolkit holds back pointer motion until its queue is empty, so the last moves
        // of a quick drag can arrive after the release; the release's own position finishes
        // the move.
        if (OnMouseMove)
            OnMouseMove(px, py);
        if (OnMouseUp)
            OnMouseUp(px, py);
        return 1;
    default:
        return Fl_Widget::handle(event);
    }
}

} // namespace dialog
