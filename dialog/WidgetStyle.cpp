/*
 * Holds the dialog's shared colours and drawing helpers. Fonts are matched once per face name and
 * cached, and the default font is resolved on first use.
 */
#include "dialog/WidgetStyle.h"

#include "base/Trace.h"
#include "gfx/FontMatch.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <deque>
#include <map>

namespace dialog {

Fl_Color WinColor(int32_t value) {
    auto v = uint32_t(value);
    // The low byte is red, the next green and the third blue; the top byte is ignored. For
    // example, 0x0000FF gives (255, 0, 0).
    return fl_rgb_color(uchar(v & 0xFF), uchar((v >> 8) & 0xFF), uchar((v >> 16) & 0xFF));
}

const Fl_Color FaceColor = fl_rgb_color(212, 208, 200);
const Fl_Color FlatBorderColor = WinColor(9408399);
const Fl_Color GrayTextColor = fl_rgb_color(128, 128, 128);
const Fl_Color ShadowColor = fl_rgb_color(128, 128, 128);
const Fl_Color DarkShadowColor = fl_rgb_color(64, 64, 64);

Fl_Font FontFor(const std::string& windowsFace) {
    static std::map<std::string, Fl_Font> known;
    // A deque is used because push_back never moves existing strings, so pointers already given to
    // the toolkit stay valid.
    static std::deque<std::string> names; // the toolkit keeps the pointers
    // Each newly matched family takes the next free toolkit font slot.
    static int next = FL_FREE_FONT;
    auto it = known.find(windowsFace);
    if (it != known.end())
        return it->second;
    Fl_Font font = FL_HELVETICA;
    try {
        std::string family = gfx::MatchFont(windowsFace, false, false).Family;
        if (!family.empty()) {
            names.push_back(" " + family); // the leading blank asks for the regular style
            font = Fl_Font(next++);
            Fl::set_font(font, names.back().c_str());
        }
    } catch (...) {
        base::TraceSwallowed("font match for " + windowsFace);
        // No font configuration: the toolkit's own sans face.
    }
    // A fallback result is cached as well, so a face whose match failed is neither retried nor
    // traced again.
    known[windowsFace] = font;
    return font;
}

Fl_Font DefaultFont() {
    static Fl_Font font = FontFor("MS Sans Serif");
    return font;
}

int Baseline(int top) {
    // The baseline sits one font ascent (height minus descent) below the top.
    return top + fl_height() - fl_descent();
}

void DrawRaisedEdge(int x, int y, int w, int h) {
    const int right = x + w - 1, bottom = y + h - 1;
    fl_color(FL_WHITE);
    // The light lines stop one pixel short, so the dark lines own the bottom-left and top-right
    // corners.
    fl_xyline(x, y, right - 1);
    fl_yxline(x, y, bottom - 1);
    fl_color(DarkShadowColor);
    fl_xyline(x, bottom, right);
    fl_yxline(right, y, bottom);
    fl_color(ShadowColor);
    fl_xyline(x + 1, bottom - 1, right - 1);
    fl_yxline(right - 1, y + 1, bottom - 1);
}

void FitFlatButton(Fl_Widget& button) {
    button.labelfont(DefaultFont());
    button.labelsize(DefaultSize);
    button.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    fl_font(button.labelfont(), button.labelsize());
    int w = 0, h = 0;
    button.measure_label(w, h);
    // The width is mark + 4 gap + text + 3; a caption 40 wide gives 13+4+40+3 = 60.
    button.size(FlatBoxSize + 4 + w + 3, FlatButtonHeight);
}

} // namespace dialog
