#pragma once
// A check box with a flat box in the grey (143) border of the flat controls; it sizes itself
// to its caption.

#include <FL/Fl_Check_Button.H>

namespace dialog {

class TFlatCheckBox : public Fl_Check_Button {
public:
    TFlatCheckBox(int x, int y, const char* caption);
    void draw() override;
};

} // namespace dialog
