/*
 * Implements the dialog's flat, classic-looking widgets on top of the toolkit: labels, a hatched
 * shape, the background picture, tab pages, group boxes, check and radio buttons, a colour combo
 * box, an integer spin edit, push buttons and a text memo. They share one control font found
 * through FontFor, the face and border colours defined here, and Baseline, which places text by
 * its top edge. Each widget draws itself with fl_ primitives and overrides handle to take the
 * presses it owns, so a press on a control does not fall through to the background picture that
 * drags the window. Colours stored as integers pass through WinColor.
 */
#include "dialog/ImageConfigFormPControls.h"

#include "base/Trace.h"
#include "dialog/ImageConfigFormPLogic.h"
#include "gfx/FontMatch.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <deque>
#include <map>

namespace dialog {

// Reads red from the low byte, green from the next byte and blue from the third, ignoring the top
// byte: 0x0000FF gives pure red and 0xFF0000 pure blue.
Fl_Color WinColor(int32_t value) {
    auto v = uint32_t(value);
    return fl_rgb_color(uchar(v & 0xFF), uchar((v >> 8) & 0xFF), uchar((v >> 16) & 0xFF));
}

// The same grey that RunConfigDialog sets as the toolkit background.
const Fl_Color FaceColor = fl_rgb_color(212, 208, 200);
const Fl_Color FlatBorderColor = WinColor(9408399);
const Fl_Color GrayTextColor = fl_rgb_color(128, 128, 128);

namespace {

const Fl_Color ShadowColor = fl_rgb_color(128, 128, 128);
const Fl_Color DarkShadowColor = fl_rgb_color(64, 64, 64);

// The dialog's own font for controls: MS Sans Serif of height 11 pixels.
constexpr int DefaultSize = 11;
Fl_Font DefaultFont() {
    static Fl_Font font = FontFor("MS Sans Serif");
    return font;
}

// Text drawn with its top at top (as Windows places label text).
int Baseline(int top) {
    // The result depends on the font last set with fl_font, so every caller sets it first. With a
    // 13-pixel line height and a 3-pixel descent, text whose top is at 40 sits on baseline 50.
    return top + fl_height() - fl_descent();
}

} // namespace

Fl_Font FontFor(const std::string& windowsFace) {
    // Every face asked for is cached, including a failed match that fell back to FL_HELVETICA, so
    // the matcher runs at most once per face name.
    static std::map<std::string, Fl_Font> known;
    // A deque never moves its elements when appending, so the c_str pointers of earlier names stay
    // valid.
    static std::deque<std::string> names; // the toolkit keeps the pointers
    // Each matched family takes the next free font slot, counting up from FL_FREE_FONT.
    static int next = FL_FREE_FONT;
    auto it = known.find(windowsFace);
    if (it != known.end())
        return it->second;
    Fl_Font font = FL_HELVETICA;
    try {
        std::string family = gfx::MatchFont(windowsFace, false, false).Family;
        // An empty family leaves the toolkit's sans face as the result.
        if (!family.empty()) {
            names.push_back(" " + family); // the leading blank asks for the regular style
            font = Fl_Font(next++);
            Fl::set_font(font, names.back().c_str());
        }
    } catch (...) {
        base::TraceSwallowed("font match for " + windowsFace);
        // No font configuration: the toolkit's own sans face.
    }
    known[windowsFace] = font;
    return font;
}

// --- TLabel -------------------------------------------------------------------------------------

TLabel::TLabel(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {
    // No box, so the background picture shows around the text.
    box(FL_NO_BOX);
    labelfont(DefaultFont());
    labelsize(DefaultSize);
    labelcolor(FL_BLACK);
}

void TLabel::SetCaption(const std::string& caption) {
    FCaption = caption;
    // Fit resizes an AutoSize label to the new text before it is redrawn.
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
    // An empty hint removes the tooltip.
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
    // A label with AutoSize off keeps the size it was given.
    if (!AutoSize)
        return;
    fl_font(labelfont(), labelsize());
    // The width is rounded to the nearest pixel, so text measuring 57.6 pixels gives a 58-pixel
    // label; the height is one line of its font.
    size(int(fl_width(FCaption.c_str()) + 0.5), fl_height());
}

void TLabel::draw() {
    if (FCaption.empty())
        return;
    // Clipping keeps a caption longer than a fixed-size label inside the label's box.
    fl_push_clip(x(), y(), w(), h());
    fl_font(labelfont(), labelsize());
    fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
    int width = int(fl_width(FCaption.c_str()) + 0.5);
    // Right alignment ends the text at the box's right edge: a 100-pixel caption in a box at x 140
    // that is 276 wide starts at 316.
    int left = RightAlign ? x() + w() - width : x();
    int base = Baseline(y());
    fl_draw(FCaption.c_str(), left, base);
    // The underline lies one pixel below the baseline and spans the text's width.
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
        // A release away from the label cancels the click. OnClick is copied first so that the
        // handler may replace the label's OnClick while it runs.
        if (OnClick && Fl::event_inside(this)) {
            auto onClick = OnClick;
            onClick(this);
        }
        return 1;
    case FL_ENTER:
        // Returning 1 for FL_ENTER makes the label the widget under the pointer, which is what
        // later brings it FL_LEAVE.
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

// --- TShape -------------------------------------------------------------------------------------

TShape::TShape(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {
    box(FL_NO_BOX);
}

void TShape::draw() {
    // The hatch is aligned to the window, as a brush pattern is, and leaves the gaps clear.
    fl_color(FL_WHITE);
    // Coordinates are window-relative, so the lines fall on window columns that are multiples of
    // 8. A shape at x 30 gets lines at 32, 40, 48 and so on, skipping its border columns.
    for (int px = x() + 1; px < x() + w() - 1; ++px)
        if (px % 8 == 0)
            fl_yxline(px, y() + 1, y() + h() - 2);
    fl_color(FL_BLACK);
    fl_rect(x(), y(), w(), h());
}

int TShape::handle(int event) {
    // Taking press and release keeps a click on the shape from starting a window drag.
    return event == FL_PUSH || event == FL_RELEASE ? 1 : Fl_Widget::handle(event);
}

// --- TBackgroundImage
// -----------------------------------------------------------------------------

TBackgroundImage::TBackgroundImage(int x, int y, const gfx::Bitmap& picture)
    : Fl_Widget(x, y, picture.Width(), picture.Height()) {
    box(FL_NO_BOX);
    // Three bytes per pixel: each source pixel is read as blue, green, red and stored as red,
    // green, blue for the toolkit's RGB image.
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
    // FImage is built over FPixels, a member that lives as long as the widget.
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

// --- TPageControl
// ---------------------------------------------------------------------------------

TTabSheet::TTabSheet(int x, int y, int w, int h, const char* caption)
    : Fl_Group(x, y, w, h), Caption(caption) {
    // The sheet ends itself, so callers must begin() a page before adding its children.
    box(FL_FLAT_BOX);
    color(FaceColor);
    end();
}

TPageControl::TPageControl(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
    box(FL_NO_BOX);
    labelfont(DefaultFont());
    labelsize(DefaultSize);
    end();
}

TTabSheet* TPageControl::AddPage(const char* caption) {
    auto* page =
        new TTabSheet(x() + 4, y() + TabRowHeight + 4, w() - 8, h() - TabRowHeight - 8, caption);
    add(page);
    FPages.push_back(page);
    // The first page added becomes active; each later one starts hidden.
    if (FActive)
        page->hide();
    else
        FActive = page;
    return page;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    // Which page bodies show follows the active page alone; whether a page's tab is listed is kept
    // apart in TabVisible.
    for (TTabSheet* p : FPages)
        if (p == page)
            p->show();
        else
            p->hide();
    FActive = page;
    redraw();
}

void TPageControl::SetTabVisible(TTabSheet* page, bool visible) {
    page->TabVisible = visible;
    redraw();
}

void TPageControl::SelectNextPage(bool forward) {
    std::vector<TTabSheet*> tabbed;
    for (TTabSheet* p : FPages)
        if (p->TabVisible)
            tabbed.push_back(p);
    // With no listed tabs there is nothing to turn to.
    if (tabbed.empty())
        return;
    auto it = std::find(tabbed.begin(), tabbed.end(), FActive);
    // An active page whose tab is hidden counts as position 0.
    size_t i = it == tabbed.end() ? 0 : size_t(it - tabbed.begin());
    // Wraps both ways: with three listed tabs, forward from 2 goes to 0 and backward from 0 goes
    // to 2.
    i = forward ? (i + 1) % tabbed.size() : (i + tabbed.size() - 1) % tabbed.size();
    SetActivePage(tabbed[i]);
}

std::vector<TPageControl::TTabPlace> TPageControl::TabPlaces() const {
    std::vector<TTabPlace> places;
    fl_font(labelfont(), labelsize());
    int left = x() + 2;
    for (TTabSheet* p : FPages) {
        if (!p->TabVisible)
            continue;
        // Each tab is its caption's width plus 12 pixels, laid edge to edge from 2 pixels inside
        // the left side; hidden tabs take no room.
        int right = left + int(fl_width(p->Caption.c_str()) + 0.5) + 12;
        places.push_back({p, left, right});
        left = right;
    }
    return places;
}

void TPageControl::draw() {
    // The frame and tabs are repainted only when more than a child is damaged; the children are
    // drawn either way.
    if (damage() & ~FL_DAMAGE_CHILD) {
        if (Backdrop)
            Backdrop->draw(x(), y(), w(), TabRowHeight, x(), y());
        else {
            fl_color(FaceColor);
            fl_rectf(x(), y(), w(), TabRowHeight);
        }
        // The page body: raised, light above and left, shadowed below and right.
        const int top = y() + TabRowHeight, bottom = y() + h() - 1, right = x() + w() - 1;
        fl_color(FaceColor);
        fl_rectf(x(), top, w(), h() - TabRowHeight);
        fl_color(FL_WHITE);
        fl_xyline(x(), top, right - 1);
        fl_yxline(x(), top, bottom - 1);
        fl_color(DarkShadowColor);
        fl_xyline(x(), bottom, right);
        fl_yxline(right, top, bottom);
        fl_color(ShadowColor);
        fl_xyline(x() + 1, bottom - 1, right - 1);
        fl_yxline(right - 1, top + 1, bottom - 1);

        fl_font(labelfont(), labelsize());
        auto drawTab = [&](const TTabPlace& t, bool active) {
            int l = t.Left, r = t.Right - 1, tt = y() + 2, b = top - 1;
            // The active tab is 2 pixels wider on each side, reaches the top of the row and runs
            // down over the page's top line, so it merges with the page body.
            if (active) {
                l -= 2;
                r += 2;
                tt = y();
                b = top;
            }
            fl_color(FaceColor);
            fl_rectf(l, tt, r - l + 1, b - tt + 1);
            fl_color(FL_WHITE);
            fl_yxline(l, tt + 2, b);
            fl_point(l + 1, tt + 1);
            fl_xyline(l + 2, tt, r - 2);
            fl_color(ShadowColor);
            fl_yxline(r - 1, tt + 1, b);
            fl_color(DarkShadowColor);
            fl_yxline(r, tt + 2, b);
            fl_point(r - 1, tt + 1);
            fl_color(FL_BLACK);
            int width = int(fl_width(t.Page->Caption.c_str()) + 0.5);
            int textTop = tt + (top - tt - fl_height()) / 2;
            fl_draw(t.Page->Caption.c_str(), l + (r - l + 1 - width) / 2, Baseline(textTop));
        };
        const TTabPlace* activeTab = nullptr;
        auto places = TabPlaces();
        for (const TTabPlace& t : places)
            if (t.Page == FActive)
                activeTab = &t;
            else
                drawTab(t, false);
        // Drawn last so that it overlaps its neighbours.
        if (activeTab)
            drawTab(*activeTab, true);
    }
    draw_children();
}

int TPageControl::handle(int event) {
    if (event == FL_PUSH) {
        // A press on a tab other than the active one switches pages; a press on the gaps does
        // nothing.
        if (Fl::event_y() < y() + TabRowHeight) {
            for (const TTabPlace& t : TabPlaces())
                if (Fl::event_x() >= t.Left && Fl::event_x() < t.Right && t.Page != FActive)
                    SetActivePage(t.Page);
        } else {
            // Below the tab row, the press goes to the active page's widgets.
            Fl_Group::handle(event);
        }
        // A press on the page control never reaches the picture below it.
        return 1;
    }
    return Fl_Group::handle(event);
}

// --- TFlatGroupBox
// --------------------------------------------------------------------------------

TFlatGroupBox::TFlatGroupBox(int x, int y, int w, int h, const char* caption)
    : Fl_Group(x, y, w, h) {
    // The constructor leaves the group current, so the widgets made before its end() become its
    // children.
    copy_label(caption);
    align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT); // drawn by draw(), never outside
    box(FL_FLAT_BOX);
    color(FaceColor);
    labelfont(DefaultFont());
    labelsize(DefaultSize);
}

void TFlatGroupBox::draw() {
    if (damage() & ~FL_DAMAGE_CHILD) {
        fl_color(FaceColor);
        fl_rectf(x(), y(), w(), h());
        fl_font(labelfont(), labelsize());
        int textHeight = fl_height();
        // The border starts at half the text height, so the caption sits across its top line. The
        // face rectangle from 6 pixels in erases the line behind the text, which is drawn from 8
        // pixels in.
        int top = y() + textHeight / 2;
        fl_color(FlatBorderColor);
        fl_rect(x(), top, w(), y() + h() - top);
        if (label() && *label()) {
            int width = int(fl_width(label()) + 0.5);
            fl_color(FaceColor);
            fl_rectf(x() + 6, y(), width + 4, textHeight);
            fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
            fl_draw(label(), x() + 8, Baseline(y()));
        }
    }
    draw_children();
}

int TFlatGroupBox::handle(int event) {
    // A press inside the box is taken even when no child wants it, so it never drags the window.
    return Fl_Group::handle(event) || event == FL_PUSH;
}

// --- Check box and radio button
// -------------------------------------------------------------------

namespace {

constexpr int BoxSize = 13, ButtonHeight = 17;

template <class Button> void FitButton(Button& b) {
    b.labelfont(DefaultFont());
    b.labelsize(DefaultSize);
    b.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    fl_font(b.labelfont(), b.labelsize());
    int w = 0, h = 0;
    b.measure_label(w, h);
    // The width is the box, a 4-pixel gap, the label and 3 pixels more, so a label 80 pixels wide
    // gives a 100-pixel button; the height is always 17.
    b.size(BoxSize + 4 + w + 3, ButtonHeight);
}

} // namespace

TFlatCheckBox::TFlatCheckBox(int x, int y, const char* caption)
    : Fl_Check_Button(x, y, 10, ButtonHeight) {
    copy_label(caption);
    box(FL_FLAT_BOX);
    color(FaceColor);
    FitButton(*this);
}

void TFlatCheckBox::draw() {
    draw_box(FL_FLAT_BOX, FaceColor);
    // The 13-pixel box is centred in the 17-pixel height, 2 pixels from the top.
    int bx = x(), by = y() + (h() - BoxSize) / 2;
    fl_color(active_r() ? FL_WHITE : FaceColor);
    fl_rectf(bx + 1, by + 1, BoxSize - 2, BoxSize - 2);
    fl_color(FlatBorderColor);
    fl_rect(bx, by, BoxSize, BoxSize);
    if (value()) {
        fl_color(active_r() ? FL_BLACK : ShadowColor);
        // Three strokes one pixel apart make the tick three pixels thick.
        for (int i = 0; i < 3; ++i) {
            fl_line(bx + 3, by + 5 + i, bx + 5, by + 7 + i);
            fl_line(bx + 5, by + 7 + i, bx + 9, by + 3 + i);
        }
    }
    draw_label(x() + BoxSize + 4, y(), w() - BoxSize - 4, h(), FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    // The focus rectangle surrounds the label, not the box.
    if (Fl::focus() == this)
        draw_focus(FL_FLAT_BOX, x() + BoxSize + 2, y() + 1, w() - BoxSize - 2, h() - 2);
}

TFlatRadioButton::TFlatRadioButton(int x, int y, const char* caption)
    : Fl_Round_Button(x, y, 10, ButtonHeight) {
    copy_label(caption);
    type(FL_RADIO_BUTTON);
    box(FL_FLAT_BOX);
    color(FaceColor);
    FitButton(*this);
}

void TFlatRadioButton::draw() {
    draw_box(FL_FLAT_BOX, FaceColor);
    int bx = x(), by = y() + (h() - BoxSize) / 2;
    fl_color(active_r() ? FL_WHITE : FaceColor);
    fl_pie(bx, by, BoxSize, BoxSize, 0, 360);
    fl_color(FlatBorderColor);
    fl_arc(bx, by, BoxSize, BoxSize, 0, 360);
    if (value()) {
        fl_color(active_r() ? FL_BLACK : ShadowColor);
        // A 5-pixel dot at offset 4 sits centred in the 13-pixel circle.
        fl_pie(bx + 4, by + 4, 5, 5, 0, 360);
    }
    draw_label(x() + BoxSize + 4, y(), w() - BoxSize - 4, h(), FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    if (Fl::focus() == this)
        draw_focus(FL_FLAT_BOX, x() + BoxSize + 2, y() + 1, w() - BoxSize - 2, h() - 2);
}

// --- TFlatColorComboBox
// ---------------------------------------------------------------------------

namespace {

// The colour of each entry's swatch, by its label text (the toolkit hands the drawing function
// only the label).
std::map<const char*, int32_t>& SwatchColors() {
    // Keys are the addresses of each box's own name strings, not their text, so two boxes with
    // entries of the same name keep separate keys.
    static std::map<const char*, int32_t> colors;
    return colors;
}

constexpr int SwatchWidth = 12;

void DrawSwatchLabel(const Fl_Label* label, int x, int y, int w, int h, Fl_Align) {
    auto it = SwatchColors().find(label->value);
    // The swatch is at least 6 pixels high; a label not in the map is drawn as text alone.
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
    fl_draw(label->value, sx + SwatchWidth + 4,
            y + (h - fl_height()) / 2 + fl_height() - fl_descent());
    fl_pop_clip();
}

void MeasureSwatchLabel(const Fl_Label* label, int& w, int& h) {
    fl_font(label->font, label->size);
    w = 2 + SwatchWidth + 4 + int(fl_width(label->value) + 0.5) + 2;
    h = fl_height() + 4;
}

Fl_Labeltype SwatchLabelType() {
    // Registered on the first call only; every colour box shares this label type.
    static Fl_Labeltype type = [] {
        Fl::set_labeltype(FL_FREE_LABELTYPE, DrawSwatchLabel, MeasureSwatchLabel);
        return FL_FREE_LABELTYPE;
    }();
    return type;
}

} // namespace

const std::vector<TFlatColorComboBox::TEntry>& TFlatColorComboBox::StandardColors() {
    // Values use WinColor's byte order, with red in the low byte, so Red is 0x0000FF and Blue is
    // 0xFF0000.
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
    // 0 matches Black, and the empty list differs in size from the standard one, so this builds
    // the standard list with Black selected.
    SetSelected(0);
}

TFlatColorComboBox::~TFlatColorComboBox() {
    // The choice is detached from its items before they are destroyed, and this box's keys leave
    // the shared map.
    menu(nullptr);
    for (const TEntry& e : FEntries)
        SwatchColors().erase(e.Name.c_str());
}

void TFlatColorComboBox::Rebuild(const std::vector<TEntry>& entries) {
    // Old keys are removed before FEntries is replaced, since their strings go with it.
    menu(nullptr);
    for (const TEntry& e : FEntries)
        SwatchColors().erase(e.Name.c_str());
    FEntries = entries;
    // One extra zeroed item ends the menu array.
    FItems.assign(FEntries.size() + 1, Fl_Menu_Item{});
    for (size_t i = 0; i < FEntries.size(); ++i) {
        Fl_Menu_Item& item = FItems[i];
        // Item texts point into FEntries, which stays unchanged until the next Rebuild.
        item.text = FEntries[i].Name.c_str();
        item.labeltype_ = SwatchLabelType();
        item.labelfont_ = textfont();
        item.labelsize_ = textsize();
        item.labelcolor_ = FL_BLACK;
        SwatchColors()[item.text] = FEntries[i].Color;
    }
    menu(FItems.data());
}

void TFlatColorComboBox::SetSelected(int32_t color) {
    const auto& standard = StandardColors();
    for (size_t i = 0; i < standard.size(); ++i)
        if (standard[i].Color == color) {
            // A standard colour needs a rebuild only when the list still carries a Custom entry.
            if (FEntries.size() != standard.size())
                Rebuild(standard);
            value(int(i));
            redraw();
            return;
        }
    // Any other colour gets a Custom entry in front of the standard ones: 0x123456 gives 17
    // entries, with Custom selected at 0.
    std::vector<TEntry> entries{{"Custom", color}};
    entries.insert(entries.end(), standard.begin(), standard.end());
    Rebuild(entries);
    value(0);
    redraw();
}

int32_t TFlatColorComboBox::Selected() const {
    int i = value();
    // An index outside the list reads as 0.
    return i >= 0 && size_t(i) < FEntries.size() ? FEntries[size_t(i)].Color : 0;
}

void TFlatColorComboBox::draw() {
    const int X = x(), Y = y(), W = w(), H = h();
    fl_color(active_r() ? FL_WHITE : FaceColor);
    fl_rectf(X, Y, W, H);
    fl_color(FlatBorderColor);
    fl_rect(X, Y, W, H);
    // A 15-pixel button strip with a down arrow fills the right end.
    const int buttonW = 15, bx = X + W - 1 - buttonW;
    fl_color(FaceColor);
    fl_rectf(bx, Y + 1, buttonW, H - 2);
    fl_color(FlatBorderColor);
    fl_yxline(bx, Y + 1, Y + H - 2);
    fl_color(active_r() ? FL_BLACK : ShadowColor);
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
    // The name is clipped so that it stops short of the button strip.
    fl_push_clip(tx - 1, Y + 2, bx - tx, H - 4);
    fl_font(textfont(), textsize());
    bool focused = Fl::focus() == this;
    // Focus shows as a bar in the selection colour, with contrasting text.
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
        int step = Fl::event_key() == FL_Down ? 1 : Fl::event_key() == FL_Up ? -1 : 0;
        if (step) {
            int i = value() + step;
            // Up and Down move one entry without wrapping. At either end the key is still taken,
            // and the callback runs only on a change.
            if (i >= 0 && size_t(i) < FEntries.size()) {
                value(i);
                redraw();
                do_callback();
            }
            return 1;
        }
    }
    // Redrawn so the focus bar appears and disappears.
    if (event == FL_FOCUS || event == FL_UNFOCUS)
        redraw();
    return Fl_Choice::handle(event);
}

// --- TFlatSpinEditInteger
// -------------------------------------------------------------------------

class TFlatSpinEditInteger::TInput : public Fl_Int_Input {
public:
    TInput(int x, int y, int w, int h, TFlatSpinEditInteger& owner)
        : Fl_Int_Input(x, y, w, h), FOwner(owner) {}

    int handle(int event) override {
        // Up and Down step the value by one from the keyboard.
        if (event == FL_KEYBOARD && (Fl::event_key() == FL_Up || Fl::event_key() == FL_Down)) {
            FOwner.Step(Fl::event_key() == FL_Up ? 1 : -1);
            return 1;
        }
        int used = Fl_Int_Input::handle(event);
        // The base class finishes losing the focus first; then the typed text is clamped and
        // rewritten.
        if (event == FL_UNFOCUS)
            FOwner.CommitText();
        return used;
    }

private:
    TFlatSpinEditInteger& FOwner;
};

namespace {
constexpr int SpinButtonWidth = 15;
}

TFlatSpinEditInteger::TFlatSpinEditInteger(int x, int y, int w, int h, int32_t minValue,
                                           int32_t maxValue)
    : Fl_Group(x, y, w, h), FMin(minValue), FMax(maxValue) {
    box(FL_NO_BOX);
    // The input leaves a 1-pixel border around it and the button strip on its right.
    FInput = new TInput(x + 1, y + 1, w - 2 - SpinButtonWidth, h - 2, *this);
    FInput->box(FL_FLAT_BOX);
    FInput->color(FL_WHITE);
    FInput->textfont(DefaultFont());
    FInput->textsize(DefaultSize);
    end();
    SetValue(minValue);
}

Fl_Input& TFlatSpinEditInteger::Edit() {
    return *FInput;
}

TFlatSpinEditInteger::~TFlatSpinEditInteger() {
    Fl::remove_timeout(Repeat, this);
}

void TFlatSpinEditInteger::SetValue(int32_t value) {
    // With a range of 1 to 60, SetValue(100) shows 60 and SetValue(-5) shows 1.
    FInput->value(std::to_string(ClampToRange(value, {FMin, FMax})).c_str());
}

int32_t TFlatSpinEditInteger::Value() const {
    return SpinTextValue(FInput->value(), {FMin, FMax});
}

void TFlatSpinEditInteger::Step(int delta) {
    // Computed in 64 bits, so stepping up from INT32_MAX cannot overflow before the clamp.
    SetValue(ClampToRange(int64_t(Value()) + delta, {FMin, FMax}));
}

void TFlatSpinEditInteger::CommitText() {
    SetValue(Value());
}

void TFlatSpinEditInteger::Repeat(void* data) {
    auto* self = static_cast<TFlatSpinEditInteger*>(data);
    self->Step(self->FRepeatDelta);
    // Each tick steps once and re-arms itself every 0.05 seconds until the button is released.
    Fl::repeat_timeout(0.05, Repeat, data);
}

void TFlatSpinEditInteger::draw() {
    if (damage() & ~FL_DAMAGE_CHILD) {
        fl_color(FlatBorderColor);
        fl_rect(x(), y(), w(), h());
        const int bx = x() + w() - 1 - SpinButtonWidth, top = y() + 1, mid = y() + h() / 2,
                  bottom = y() + h() - 1;
        fl_color(FaceColor);
        fl_rectf(bx, top, SpinButtonWidth, bottom - top);
        fl_color(FlatBorderColor);
        fl_yxline(bx, top, bottom - 1);
        fl_xyline(bx, mid, bx + SpinButtonWidth - 1);
        fl_color(active_r() ? FL_BLACK : ShadowColor);
        const int ax = bx + SpinButtonWidth / 2 + 1;
        const int upY = (top + mid) / 2, downY = (mid + bottom) / 2;
        fl_polygon(ax - 3, upY + 1, ax + 3, upY + 1, ax, upY - 2);
        fl_polygon(ax - 3, downY - 1, ax + 3, downY - 1, ax, downY + 2);
    }
    draw_children();
}

int TFlatSpinEditInteger::handle(int event) {
    // The buttons are the strip to the right of the input.
    const bool onButtons = Fl::event_x() >= x() + w() - 1 - SpinButtonWidth;
    switch (event) {
    case FL_PUSH:
        if (!onButtons)
            break;
        // The upper half steps up and the lower half down: in a 20-pixel-high edit, a press 9
        // pixels below its top steps up and one 10 pixels below steps down.
        FRepeatDelta = Fl::event_y() < y() + h() / 2 ? 1 : -1;
        // The input takes the focus, so the text is committed when the focus later leaves it.
        Fl::focus(FInput);
        Step(FRepeatDelta);
        // One step happens at once, and repeats begin after a 0.4-second hold.
        Fl::add_timeout(0.4, Repeat, this);
        return 1;
    case FL_DRAG:
        // While a button is held, drags are consumed.
        if (FRepeatDelta)
            return 1;
        break;
    case FL_RELEASE:
        if (FRepeatDelta) {
            Fl::remove_timeout(Repeat, this);
            FRepeatDelta = 0;
            return 1;
        }
        break;
    default:
        break;
    }
    return Fl_Group::handle(event);
}

// --- TButton ------------------------------------------------------------------------------------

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
    // A default or focused button gets a black outer frame, and its bevel moves one pixel inward.
    if (Default || Fl::focus() == this) {
        fl_color(FL_BLACK);
        fl_rect(X, Y, W, H);
        ++X, ++Y, W -= 2, H -= 2;
    }
    const bool pressed = value() != 0;
    // When pressed, the bevel becomes a flat grey frame and the label shifts one pixel down and
    // right.
    if (pressed) {
        fl_color(ShadowColor);
        fl_rect(X, Y, W, H);
    } else {
        fl_color(FL_WHITE);
        fl_xyline(X, Y, X + W - 2);
        fl_yxline(X, Y, Y + H - 2);
        fl_color(DarkShadowColor);
        fl_xyline(X, Y + H - 1, X + W - 1);
        fl_yxline(X + W - 1, Y, Y + H - 1);
        fl_color(ShadowColor);
        fl_xyline(X + 1, Y + H - 2, X + W - 2);
        fl_yxline(X + W - 2, Y + 1, Y + H - 2);
    }
    const int shift = pressed ? 1 : 0;
    draw_label(X + shift, Y + shift, W, H, FL_ALIGN_CENTER);
    if (Fl::focus() == this)
        draw_focus(FL_FLAT_BOX, X + 3, Y + 3, W - 6, H - 6);
}

int TButton::handle(int event) {
    const bool enter = Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter;
    const bool plain = !Fl::event_state(FL_ALT | FL_CTRL | FL_META);
    // Enter fires the focused button; an Enter that no widget took arrives as a shortcut and fires
    // the default button.
    if (event == FL_KEYBOARD && enter && plain && Fl::focus() == this) {
        do_callback();
        return 1;
    }
    if (event == FL_SHORTCUT && enter && plain && Default) {
        do_callback();
        return 1;
    }
    // Focus changes the frame, so the button is redrawn.
    if (event == FL_FOCUS || event == FL_UNFOCUS)
        redraw();
    return Fl_Button::handle(event);
}

// --- TMemo --------------------------------------------------------------------------------------

TMemo::TMemo(int x, int y, int w, int h) : Fl_Text_Display(x, y, w, h) {
    // The display does not own its buffer, so the memo creates it here and, in its destructor,
    // detaches it before deleting it.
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
    // The buffer hands back an allocated copy that the caller frees; a null result reads as empty.
    std::string s = text ? text : "";
    free(text);
    return s;
}

} // namespace dialog
