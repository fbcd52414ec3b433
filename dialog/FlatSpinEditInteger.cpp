/*
 * An integer field with up and down buttons drawn at its right, holding the text in an inner
 * Fl_Int_Input. Every change goes through SetValue, which clamps to [FMin, FMax] before writing
 * the text. Arrow keys in the field and presses on the buttons call Step, and holding a button
 * starts a timer that repeats the step until release. When the field loses focus, its text is
 * rewritten as the clamped value it reads as.
 */
#include "dialog/FlatSpinEditInteger.h"

#include "dialog/ImageConfigFormPLogic.h"
#include "dialog/WidgetStyle.h"

#include <FL/Fl.H>
#include <FL/Fl_Int_Input.H>
#include <FL/fl_draw.H>

#include <string>

namespace dialog {

class TFlatSpinEditInteger::TInput : public Fl_Int_Input {
public:
    TInput(int x, int y, int w, int h, TFlatSpinEditInteger& owner)
        : Fl_Int_Input(x, y, w, h), FOwner(owner) {}

    int handle(int event) override {
        // Up and Down step the value instead of reaching the text field's own key handling.
        if (event == FL_KEYBOARD && (Fl::event_key() == FL_Up || Fl::event_key() == FL_Down)) {
            FOwner.Step(Fl::event_key() == FL_Up ? 1 : -1);
            return 1;
        }
        int used = Fl_Int_Input::handle(event);
        // Runs after the base handler, so whatever was typed is replaced by the value Value()
        // reads from it.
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
    // The input fills the inside of the 1-pixel border and leaves SpinButtonWidth at the right for
    // the buttons.
    FInput = new TInput(x + 1, y + 1, w - 2 - SpinButtonWidth, h - 2, *this);
    FInput->box(FL_FLAT_BOX);
    FInput->color(FL_WHITE);
    FInput->textfont(DefaultFont());
    FInput->textsize(DefaultSize);
    // Closes the group, so widgets created afterwards are not added as its children.
    end();
    SetValue(minValue);
}

Fl_Input& TFlatSpinEditInteger::Edit() {
    return *FInput;
}

// A pending timer would otherwise call Repeat with a pointer to a destroyed object.
TFlatSpinEditInteger::~TFlatSpinEditInteger() {
    Fl::remove_timeout(Repeat, this);
}

void TFlatSpinEditInteger::SetValue(int32_t value) {
    FInput->value(std::to_string(ClampToRange(value, {FMin, FMax})).c_str());
}

int32_t TFlatSpinEditInteger::Value() const {
    return SpinTextValue(FInput->value(), {FMin, FMax});
}

void TFlatSpinEditInteger::Step(int delta) {
    // The sum is formed in 64 bits, so a step past either int32 limit cannot overflow before it is
    // clamped.
    SetValue(ClampToRange(int64_t(Value()) + delta, {FMin, FMax}));
}

void TFlatSpinEditInteger::CommitText() {
    SetValue(Value());
}

void TFlatSpinEditInteger::Repeat(void* data) {
    auto* self = static_cast<TFlatSpinEditInteger*>(data);
    self->Step(self->FRepeatDelta);
    // After the first delay of 0.4 s, the step repeats every 0.05 s (20 steps a second) until the
    // release removes the timer.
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
    // This uses the same column as the buttons drawn in draw().
    const bool onButtons = Fl::event_x() >= x() + w() - 1 - SpinButtonWidth;
    switch (event) {
    case FL_PUSH:
        if (!onButtons)
            break;
        // The upper half steps up and the lower half down. A nonzero FRepeatDelta also tells the
        // drag and release cases that a button press is in progress.
        FRepeatDelta = Fl::event_y() < y() + h() / 2 ? 1 : -1;
        // The focus moves to the field, so the arrow keys work afterwards.
        Fl::focus(FInput);
        Step(FRepeatDelta);
        Fl::add_timeout(0.4, Repeat, this);
        return 1;
    case FL_DRAG:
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

} // namespace dialog
