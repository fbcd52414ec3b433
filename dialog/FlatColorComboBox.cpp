/*
 * A colour drop-down built on Fl_Choice. Each menu item draws a swatch beside its name through a
 * custom label type, and the closed box draws the chosen entry itself. Menu items point into the
 * strings in FEntries, and a shared map from those string pointers to colours lets the label
 * drawing function find each swatch. SetSelected either picks a standard entry or rebuilds the
 * list with a leading Custom entry, and Selected reads the colour back from FEntries.
 */
#include "dialog/FlatColorComboBox.h"

#include "dialog/WidgetStyle.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <map>

namespace dialog {

namespace {

// The colour of each entry's swatch, by its label text (the toolkit hands the drawing function
// only the label).
std::map<const char*, int32_t>& SwatchColors() {
    // The map is keyed by pointer rather than by text, so two boxes with the same names keep
    // separate keys. An entry must be erased before its string changes or goes away.
    static std::map<const char*, int32_t> colors;
    return colors;
}

constexpr int SwatchWidth = 12;

void DrawSwatchLabel(const Fl_Label* label, int x, int y, int w, int h, Fl_Align) {
    auto it = SwatchColors().find(label->value);
    // The swatch is at least 6 pixels tall, even on short rows.
    int sx = x + 2, sy = y + 2, sh = std::max(6, h - 4);
    if (it != SwatchColors().end()) {
        fl_color(WinColor(it->second));
        fl_rectf(sx, sy, SwatchWidth, sh);
        fl_color(FL_BLACK);
        fl_rect(sx, sy, SwatchWidth, sh);
    }
    fl_font(label->font, label->size);
    fl_color(label->color);
    fl_push_clip(x, y, w, h);
    // The baseline centres the text: with h = 20, a height of 14 and a descent of 3, it lies at y
    // + 3 + 11 = y + 14.
    fl_draw(label->value, sx + SwatchWidth + 4,
            y + (h - fl_height()) / 2 + fl_height() - fl_descent());
    fl_pop_clip();
}

void MeasureSwatchLabel(const Fl_Label* label, int& w, int& h) {
    fl_font(label->font, label->size);
    // The width is a 2-pixel margin, the swatch, a 4-pixel gap, the rounded text width and a
    // 2-pixel right margin.
    w = 2 + SwatchWidth + 4 + int(fl_width(label->value) + 0.5) + 2;
    h = fl_height() + 4;
}

Fl_Labeltype SwatchLabelType() {
    // The label type is registered with the toolkit only on the first call; later calls return the
    // same type.
    static Fl_Labeltype type = [] {
        Fl::set_labeltype(FL_FREE_LABELTYPE, DrawSwatchLabel, MeasureSwatchLabel);
        return FL_FREE_LABELTYPE;
    }();
    return type;
}

} // namespace

const std::vector<TFlatColorComboBox::TEntry>& TFlatColorComboBox::StandardColors() {
    static const std::vector<TEntry> colors = {
        {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
        {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
        {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
        {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
    };
    return colors;
}

TFlatColorComboBox::TFlatColorComboBox(int x, int y, int w, int h) : Fl_Choice(x, y, w, h) {
    box(FL_FLAT_BOX);
    color(FL_WHITE);
    textfont(DefaultFont());
    textsize(DefaultSize);
    down_box(FL_FLAT_BOX);
    SetSelected(0);
}

TFlatColorComboBox::~TFlatColorComboBox() {
    // The toolkit is detached from FItems before the map keys that point into FEntries are
    // dropped.
    menu(nullptr);
    for (const TEntry& e : FEntries)
        SwatchColors().erase(e.Name.c_str());
}

void TFlatColorComboBox::Rebuild(const std::vector<TEntry>& entries) {
    menu(nullptr);
    // The old keys must be erased while the old strings still exist; assigning FEntries can free
    // them.
    for (const TEntry& e : FEntries)
        SwatchColors().erase(e.Name.c_str());
    FEntries = entries;
    // One extra zeroed item ends the menu, because the toolkit stops at an item with no text.
    FItems.assign(FEntries.size() + 1, Fl_Menu_Item{});
    for (size_t i = 0; i < FEntries.size(); ++i) {
        Fl_Menu_Item& item = FItems[i];
        item.text = FEntries[i].Name.c_str();
        item.labeltype_ = SwatchLabelType();
        item.labelfont_ = textfont();
        item.labelsize_ = textsize();
        item.labelcolor_ = FL_BLACK;
        // The key is the pointer just stored in item.text, which is the same pointer the toolkit
        // later hands to DrawSwatchLabel.
        SwatchColors()[item.text] = FEntries[i].Color;
    }
    menu(FItems.data());
}

void TFlatColorComboBox::SetSelected(int32_t color) {
    const auto& standard = StandardColors();
    for (size_t i = 0; i < standard.size(); ++i)
        if (standard[i].Color == color) {
            // The list is rebuilt only when its size differs: a list with Custom has 17 entries,
            // so going back to a standard colour drops the Custom entry.
            if (FEntries.size() != standard.size())
                Rebuild(standard);
            value(int(i));
            redraw();
            return;
        }
    // A colour outside the table becomes entry 0, named Custom, and the 16 standard colours follow
    // it.
    std::vector<TEntry> entries{{"Custom", color}};
    entries.insert(entries.end(), standard.begin(), standard.end());
    Rebuild(entries);
    value(0);
    redraw();
}

int32_t TFlatColorComboBox::Selected() const {
    int i = value();
    // With no selection (-1) or an index out of range, the result is 0.
    return i >= 0 && size_t(i) < FEntries.size() ? FEntries[size_t(i)].Color : 0;
}

void TFlatColorComboBox::draw() {
    const int X = x(), Y = y(), W = w(), H = h();
    fl_color(active_r() ? FL_WHITE : FaceColor);
    fl_rectf(X, Y, W, H);
    fl_color(FlatBorderColor);
    fl_rect(X, Y, W, H);
    // The drop button is 15 pixels wide at the right, inside the 1-pixel border.
    const int buttonW = 15, bx = X + W - 1 - buttonW;
    fl_color(FaceColor);
    fl_rectf(bx, Y + 1, buttonW, H - 2);
    fl_color(FlatBorderColor);
    fl_yxline(bx, Y + 1, Y + H - 2);
    fl_color(active_r() ? FL_BLACK : ShadowColor);
    // A small downward triangle, centred in the button.
    const int ax = bx + buttonW / 2 + 1, ay = Y + H / 2 - 1;
    fl_polygon(ax - 3, ay - 1, ax + 3, ay - 1, ax, ay + 2);
    int i = value();
    if (i < 0 || size_t(i) >= FEntries.size())
        return;
    const TEntry& e = FEntries[size_t(i)];
    const int sx = X + 3, sy = Y + 3, sh = H - 6;
    fl_color(WinColor(e.Color));
    fl_rectf(sx, sy, SwatchWidth, sh);
    fl_color(FL_BLACK);
    fl_rect(sx, sy, SwatchWidth, sh);
    const int tx = sx + SwatchWidth + 3;
    // The text is clipped to the space between the swatch and the button.
    fl_push_clip(tx - 1, Y + 2, bx - tx, H - 4);
    fl_font(textfont(), textsize());
    bool focused = Fl::focus() == this;
    if (focused) {
        fl_color(selection_color());
        fl_rectf(tx - 1, Y + 2, bx - tx, H - 4);
    }
    fl_color(focused ? fl_contrast(FL_BLACK, selection_color()) : FL_BLACK);
    fl_draw(e.Name.c_str(), tx, Y + (H - fl_height()) / 2 + fl_height() - fl_descent());
    fl_pop_clip();
}

int TFlatColorComboBox::handle(int event) {
    if (event == FL_KEYBOARD && !Fl::event_state(FL_ALT | FL_CTRL | FL_META)) {
        // Up and Down step through the entries without opening the menu. At either end the key is
        // still consumed, but nothing changes and no callback runs.
        int step = Fl::event_key() == FL_Down ? 1 : Fl::event_key() == FL_Up ? -1 : 0;
        if (step) {
            int i = value() + step;
            if (i >= 0 && size_t(i) < FEntries.size()) {
                value(i);
                redraw();
                do_callback();
            }
            return 1;
        }
    }
    if (event == FL_FOCUS || event == FL_UNFOCUS)
        redraw();
    return Fl_Choice::handle(event);
}

} // namespace dialog
