/*
 * Owns its own text buffer: it is attached in the constructor and detached in the destructor
 * before deletion, so the display never refers to a freed buffer. Text returns a copy and frees
 * the buffer's allocated string.
 */
#include "dialog/Memo.h"

#include "dialog/WidgetStyle.h"

#include <cstdlib>

namespace dialog {

TMemo::TMemo(int x, int y, int w, int h) : Fl_Text_Display(x, y, w, h) {
    FBuffer = new Fl_Text_Buffer();
    buffer(FBuffer);
    wrap_mode(WRAP_AT_BOUNDS, 0);
    box(FL_DOWN_BOX);
    color(FaceColor);
    textfont(DefaultFont());
    textsize(DefaultSize);
}

TMemo::~TMemo() {
    buffer(nullptr);
    delete FBuffer;
}

void TMemo::SetText(const std::string& text) {
    FBuffer->text(text.c_str());
}

std::string TMemo::Text() const {
    char* text = FBuffer->text();
    std::string s = text ? text : "";
    free(text);
    return s;
}

} // namespace dialog
