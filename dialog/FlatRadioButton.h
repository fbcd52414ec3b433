#pragma once
// A radio button with a flat circle in the grey (143) border of the flat controls; it sizes
// itself to its caption.

#include <FL/Fl_Round_Button.H>

namespace dialog {

class TFlatRadioButton : public Fl_Round_Button {
public:
    TFlatRadioButton(int x, int y, const char* caption);
    void draw() override;
};

} // namespace dialog
