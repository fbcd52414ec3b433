#pragma once
// A transparent text label, which can be a link (OnClick, a hand cursor, its address as the
// hint). With AutoSize it takes the size of its text.

#include <FL/Fl_Widget.H>

#include <functional>
#include <string>

namespace dialog {

class TLabel : public Fl_Widget {
public:
    TLabel(int x, int y, int w, int h);
    void SetCaption(const std::string& caption);
    const std::string& Caption() const { return FCaption; }
    void SetHint(const std::string& hint);
    const std::string& Hint() const { return FHint; }
    void SetFont(Fl_Font font, int size, Fl_Color color, bool underline);
    bool Underline() const { return FUnderline; }

    bool AutoSize = true;
    bool RightAlign = false;
    bool HandCursor = false;
    std::function<void(TLabel* sender)> OnClick;

    void draw() override;
    int handle(int event) override;

private:
    void Fit();

    std::string FCaption, FHint;
    bool FUnderline = false;
};

} // namespace dialog
