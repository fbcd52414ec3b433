#pragma once
// Read-only text that wraps at the edge and scrolls.

#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include <string>

namespace dialog {

class TMemo : public Fl_Text_Display {
public:
    TMemo(int x, int y, int w, int h);
    ~TMemo() override;
    void SetText(const std::string& text);
    std::string Text() const;

private:
    Fl_Text_Buffer* FBuffer;
};

} // namespace dialog
