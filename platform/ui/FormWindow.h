#pragma once
// Between the portable part of TForm (Form.cpp) and its system side (x11/Form.cpp,
// win/Form.cpp): the toolkit window a form draws in and the presenter that puts bitmaps on
// it. Not for use above platform/ui.

#include "platform/ui/Form.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <vector>

namespace platform::ui {

// Every form alive, in the order they were made.
std::vector<TForm*>& LiveForms();

class TForm::TWindow : public Fl_Window {
public:
    TWindow(TForm& form, int x, int y, int w, int h) : Fl_Window(x, y, w, h), FForm(form) {
        end();
        box(FL_NO_BOX); // every pixel comes from Paint
        copy_label(form.Caption.c_str());
        callback(CloseRequested, &form);
    }

    void draw() override { FForm.DrawWindow(); }

    // The window is made where it was placed, not where the system would put it.
    void KeepPosition() { force_position(1); }

    void resize(int x, int y, int w, int h) override {
        bool sized = w != this->w() || h != this->h();
        Fl_Window::resize(x, y, w, h);
        if (sized)
            FForm.Resized();
    }

private:
    static void CloseRequested(Fl_Widget*, void* data) {
        // Escape reaches the window as a shortcut nobody took; keys belong to the message
        // filter, so only real close requests (window manager, parent gone) close the form.
        if (Fl::event() == FL_SHORTCUT)
            return;
        static_cast<TForm*>(data)->Close();
    }

    TForm& FForm;
};

// Puts part of a bitmap on the window, inside the toolkit's current drawing context.
class TForm::TPresenter {
public:
    virtual ~TPresenter() = default;
    // Copies the bitmap from (srcX, srcY) on into dst (client coordinates, inside the window
    // of windowW x windowH).
    virtual void Put(const gfx::Bitmap& src, int srcX, int srcY, const gfx::Rect& dst, int windowW,
                     int windowH) = 0;
};

} // namespace platform::ui
