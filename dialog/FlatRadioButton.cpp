/*
 * Draws a radio button as a flat circle: white inside (face colour when inactive), ringed in the
 * flat border colour, with a 5-pixel dot when set and the caption to its right. The
 * FL_RADIO_BUTTON type makes setting it clear the other radio buttons in the same group.
 */
#include "dialog/FlatRadioButton.h"

#include "dialog/WidgetStyle.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

namespace dialog {

TFlatRadioButton::TFlatRadioButton(int x, int y, const char* caption)
    : Fl_Round_Button(x, y, 10, FlatButtonHeight) {
    copy_label(caption);
    type(FL_RADIO_BUTTON);
    box(FL_FLAT_BOX);
    color(FaceColor);
    FitFlatButton(*this);
}

void TFlatRadioButton::draw() {
    draw_box(FL_FLAT_BOX, FaceColor);
    // The circle is centred vertically in the widget's height.
    int bx = x(), by = y() + (h() - FlatBoxSize) / 2;
    fl_color(active_r() ? FL_WHITE : FaceColor);
    fl_pie(bx, by, FlatBoxSize, FlatBoxSize, 0, 360);
    fl_color(FlatBorderColor);
    fl_arc(bx, by, FlatBoxSize, FlatBoxSize, 0, 360);
    if (value()) {
        fl_color(active_r() ? FL_BLACK : ShadowColor);
        // The dot is inset 4 pixels, which places it near the middle of the circle.
        fl_pie(bx + 4, by + 4, 5, 5, 0, 360);
    }
    draw_label(x() + FlatBoxSize + 4, y(), w() - FlatBoxSize - 4, h(),
               FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    if (Fl::focus() == this)
        draw_focus(FL_FLAT_BOX, x() + FlatBoxSize + 2, y() + 1, w() - FlatBoxSize - 2, h() - 2);
}

} // namespace dialog
