#pragma once
// A push button; the default one answers Enter wherever the focus is (unless another button
// has it) and wears a dark frame.

#include <FL/Fl_Button.H>

namespace dialog {

class TButton : public Fl_Button {
public:
    TButton(int x, int y, int w, int h, const char* caption);
    bool Default = false;
    void draw() override;
    int handle(int event) override;
};

} // namespace dialog
