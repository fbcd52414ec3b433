/*
 * A group whose frame begins half a text line down, so its top edge runs through the middle of the
 * caption. The caption is drawn over a gap cut in that line, and the children are drawn after it.
 */
#include "dialog/FlatGroupBox.h"

#include "dialog/WidgetStyle.h"

#include <FL/fl_draw.H>

namespace dialog {

TFlatGroupBox::TFlatGroupBox(int x, int y, int w, int h, const char* caption)
    : Fl_Group(x, y, w, h) {
    copy_label(caption);
    align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT); // drawn by draw(), never outside
    box(FL_FLAT_BOX);
    color(FaceColor);
    labelfont(DefaultFont());
    labelsize(DefaultSize);
}

void TFlatGroupBox::draw() {
    // The background, frame and caption are repainted only for damage other than a child's;
    // otherwise only the children redraw.
    if (damage() & ~FL_DAMAGE_CHILD) {
        fl_color(FaceColor);
        fl_rectf(x(), y(), w(), h());
        fl_font(labelfont(), labelsize());
        int textHeight = fl_height();
        int top = y() + textHeight / 2;
        fl_color(FlatBorderColor);
        fl_rect(x(), top, w(), y() + h() - top);
        if (label() && *label()) {
            int width = int(fl_width(label()) + 0.5);
            fl_color(FaceColor);
            // A face-coloured strip, 2 pixels wider than the text on each side, blanks the frame
            // line under the caption.
            fl_rectf(x() + 6, y(), width + 4, textHeight);
            fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
            fl_draw(label(), x() + 8, Baseline(y()));
        }
    }
    draw_children();
}

int TFlatGroupBox::handle(int event) {
    // Every push is claimed, even on the group's empty area, so the click is not passed on to any
    // widget behind it.
    return Fl_Group::handle(event) || event == FL_PUSH;
}

} // namespace dialog
