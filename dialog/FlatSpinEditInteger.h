#pragma once
// An integer edit with up and down arrows. Its value is always inside MinValue..MaxValue: a
// value set is clamped, typed text is clamped when the edit loses the focus, and a text that
// is not a number counts as MinValue.

#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>

#include <cstdint>

namespace dialog {

class TFlatSpinEditInteger : public Fl_Group {
public:
    TFlatSpinEditInteger(int x, int y, int w, int h, int32_t minValue, int32_t maxValue);
    ~TFlatSpinEditInteger() override;
    void SetValue(int32_t value);
    int32_t Value() const;
    Fl_Input& Edit();

    void draw() override;
    int handle(int event) override;

private:
    class TInput;
    void Step(int delta);
    void CommitText();
    static void Repeat(void* data);

    TInput* FInput;
    int32_t FMin, FMax;
    int FRepeatDelta = 0;
};

} // namespace dialog
