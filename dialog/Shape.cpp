#include "dialog/Shape.h"

#include <FL/fl_draw.H>

namespace dialog {

TShape::TShape(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {
    box(FL_NO_BOX);
}

void TShape::draw() {
    // The hatch is aligned to the window, as a brush pattern is, and leaves the gaps clear.
    fl_color(FL_WHITE);
    for (int px = x() + 1; px < x() + w() - 1; ++px)
        if (px % 8 == 0)
            fl_yxline(px, y() + 1, y() + h() - 2);
    fl_color(FL_BLACK);
    fl_rect(x(), y(), w(), h());
}

int TShape::handle(int event) {
    return event == FL_PUSH || event == FL_RELEASE ? 1 : Fl_Widget::handle(event);
}

} // namespace dialog
