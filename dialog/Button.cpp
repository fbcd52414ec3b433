/*
 * Draws a flat push button whose raised edge becomes a shadow outline while it is pressed, with a
 * black frame when it is the default or has the focus. Enter activates it when it has the focus,
 * or through the shortcut pass when it is the default.
 */
#include "dialog/Button.h"

#include "dialog/WidgetStyle.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

namespace dialog {

TButton::TButton(int x, int y, int w, int h, const char* caption) : Fl_Button(x, y, w, h) {
    copy_label(caption);
    box(FL_FLAT_BOX);
    color(FaceColor);
    labelfont(DefaultFont());
    labelsize(DefaultSize);
}

void TButton::draw() {
    int X = x(), Y = y(), W = w(), H = h();
    fl_color(FaceColor);
    fl_rectf(X, Y, W, H);
    // The frame takes the outer pixel, so the edge and the label are drawn one pixel inside it.
    if (Default || Fl::focus() == this) {
        fl_color(FL_BLACK);
        fl_rect(X, Y, W, H);
        ++X, ++Y, W -= 2, H -= 2;
    }
    const bool pressed = value() != 0;
    if (pressed) {
        fl_color(ShadowColor);
        fl_rect(X, Y, W, H);
    } else {
        DrawRaisedEdge(X, Y, W, H);
    }
    // While pressed, the label moves one pixel down and right.
    const int shift = pressed ? 1 : 0;
    draw_label(X + shift, Y + shift, W, H, FL_ALIGN_CENTER);
    if (Fl::focus() == this)
        draw_focus(FL_FLAT_BOX, X + 3, Y + 3, W - 6, H - 6);
}

int TButton::handle(int event) {
    const bool enter = Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter;
    const bool plain = !Fl::event_state(FL_ALT | FL_CTRL | FL_META);
    if (event == FL_KEYBOARD && enter && plain && Fl::focus() == this) {
        do_callback();
        return 1;
    }
    // The shortcut pass runs only when the focused widget did not take the key, so a focused
    // button answers Enter before the default one does.
    if (event == FL_SHORTCUT && enter && plain && Default) {
        do_callback();
        return 1;
    }
    if (event == FL_FOCUS || event == FL_UNFOCUS)
        redraw();
    return Fl_Button::handle(event);
}

} // namespace dialog
