/*
 * Draws a caption in the label font with no background, clipped to the widget, at the left or
 * right edge and optionally underlined. Changing the caption or font refits the widget to the text
 * when AutoSize is set, then redraws. The hint becomes the tooltip. Every mouse press and release
 * is claimed: a release inside calls OnClick, and entering or leaving switches the window cursor
 * when HandCursor is set.
 */
#include "dialog/Label.h"

#include "dialog/WidgetStyle.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

namespace dialog {

TLabel::TLabel(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {
    box(FL_NO_BOX);
    labelfont(DefaultFont());
    labelsize(DefaultSize);
    labelcolor(FL_BLACK);
}

void TLabel::SetCaption(const std::string& caption) {
    FCaption = caption;
    Fit();
    redraw();
}

void TLabel::SetHint(const std::string& hint) {
    FHint = hint;
    // The toolkit draws a tooltip as a label, where "@" starts a symbol: an address with "@"
    // would show only up to it. "@@" draws one "@".
    std::string tip;
    for (char c : hint)
        tip += c == '@' ? std::string("@@") : std::string(1, c);
    // An empty hint passes a null pointer, so the label has no tooltip at all.
    copy_tooltip(tip.empty() ? nullptr : tip.c_str());
}

void TLabel::SetFont(Fl_Font font, int size, Fl_Color color, bool underline) {
    labelfont(font);
    labelsize(size);
    labelcolor(color);
    FUnderline = underline;
    Fit();
    redraw();
}

void TLabel::Fit() {
    if (!AutoSize)
        return;
    // fl_width measures in the current font, so the label's font must be set first.
    fl_font(labelfont(), labelsize());
    // The width is the text width rounded to the nearest pixel (40.6 gives 41), and the height is
    // the font's line height.
    size(int(fl_width(FCaption.c_str()) + 0.5), fl_height());
}

void TLabel::draw() {
    if (FCaption.empty())
        return;
    fl_push_clip(x(), y(), w(), h());
    fl_font(labelfont(), labelsize());
    // A deactivated label, or one inside a deactivated parent, draws in the dimmed form of its
    // colour.
    fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
    int width = int(fl_width(FCaption.c_str()) + 0.5);
    int left = RightAlign ? x() + w() - width : x();
    int base = Baseline(y());
    fl_draw(FCaption.c_str(), left, base);
    // The underline runs one pixel below the baseline, across exactly the text's width.
    if (FUnderline)
        fl_xyline(left, base + 1, left + width - 1);
    fl_pop_clip();
}

int TLabel::handle(int event) {
    switch (event) {
    case FL_PUSH:
        // A label takes the press, so pressing on it never drags the window.
        return 1;
    case FL_RELEASE:
        if (OnClick && Fl::event_inside(this)) {
            // The handler is called through a copy, so it stays alive even if the handler replaces
            // OnClick.
            auto onClick = OnClick;
            onClick(this);
        }
        return 1;
    case FL_ENTER:
        // Claiming FL_ENTER makes the toolkit treat the label as the widget under the mouse, so it
        // later receives FL_LEAVE.
        if (HandCursor && window())
            window()->cursor(FL_CURSOR_HAND);
        return 1;
    case FL_LEAVE:
        if (HandCursor && window())
            window()->cursor(FL_CURSOR_DEFAULT);
        return 1;
    case FL_MOVE:
        return 1;
    default:
        return Fl_Widget::handle(event);
    }
}

} // namespace dialog
