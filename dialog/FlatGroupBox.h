#pragma once
// A group box: a flat grey frame with its caption on the top line.

#include <FL/Fl_Group.H>

namespace dialog {

class TFlatGroupBox : public Fl_Group {
public:
    TFlatGroupBox(int x, int y, int w, int h, const char* caption);
    void draw() override;
    int handle(int event) override;
};

} // namespace dialog
