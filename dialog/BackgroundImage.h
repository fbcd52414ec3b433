#pragma once
// The background picture; any mouse button pressed on it drags the window.

#include "gfx/Bitmap.h"

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Widget.H>

#include <functional>
#include <memory>
#include <vector>

namespace dialog {

class TBackgroundImage : public Fl_Widget {
public:
    TBackgroundImage(int x, int y, const gfx::Bitmap& picture);
    Fl_RGB_Image& Picture() { return *FImage; }
    std::function<void(int x, int y)> OnMouseDown, OnMouseMove, OnMouseUp;

    void draw() override;
    int handle(int event) override;

private:
    std::vector<uchar> FPixels;
    std::unique_ptr<Fl_RGB_Image> FImage;
};

} // namespace dialog
