#pragma once
// The hatched frame: a rectangle with a one-pixel black pen and a vertical hatch.

#include <FL/Fl_Widget.H>

namespace dialog {

class TShape : public Fl_Widget {
public:
    TShape(int x, int y, int w, int h);
    void draw() override;
    int handle(int event) override;
};

} // namespace dialog
