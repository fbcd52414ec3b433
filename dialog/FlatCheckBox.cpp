/*
 * Draws a check box as a flat square: white inside (face colour when inactive), a border in the
 * flat border colour, a thick tick when checked, and the caption to its right. FitFlatButton sizes
 * it after the caption is set.
 */
#include "dialog/FlatCheckBox.h"

#include "dialog/WidgetStyle.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

namespace dialog {

TFlatCheckBox::TFlatCheckBox(int x, int y, const char* caption)
    : Fl_Check_Button(x, y, 10, FlatButtonHeight) {
    copy_label(caption);
    box(FL_FLAT_BOX);
    color(FaceColor);
    FitFlatButton(*this);
}

void TFlatCheckBox::draw() {
    draw_box(FL_FLAT_BOX, FaceColor);
    // The box is centred vertically, so with h = 20 and a box of 13 it starts 3 pixels down.
    int bx = x(), by = y() + (h() - FlatBoxSize) / 2;
    fl_color(active_r() ? FL_WHITE : FaceColor);
    fl_rectf(bx + 1, by + 1, FlatBoxSize - 2, FlatBoxSize - 2);
    fl_color(FlatBorderColor);
    fl_rect(bx, by, FlatBoxSize, FlatBoxSize);
    if (value()) {
        fl_color(active_r() ? FL_BLACK : ShadowColor);
        // Three pairs of lines, each pair one pixel lower, give a tick three pixels thick: a short
        // stroke down to (bx+5, by+7+i) and a long one up to (bx+9, by+3+i).
        for (int i = 0; i < 3; ++i) {
            fl_line(bx + 3, by + 5 + i, bx + 5, by + 7 + i);
            fl_line(bx + 5, by + 7 + i, bx + 9, by + 3 + i);
        }
    }
    draw_label(x() + FlatBoxSize + 4, y(), w() - FlatBoxSize - 4, h(),
               FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    if (Fl::focus() == this)
        draw_focus(FL_FLAT_BOX, x() + FlatBoxSize + 2, y() + 1, w() - FlatBoxSize - 2, h() - 2);
}

} // namespace dialog
