#pragma once
// The widgets of the settings dialog that the toolkit lacks or draws differently: labels that
// can be links, the hatched frame, the background picture that drags the window, a page control
// whose tabs can be hidden one by one, the flat group box, check box and radio button with their
// grey (143) border, the colour combo box with colour names and swatches, the integer spin edit
// and push buttons of which one is the default (Enter).

#include "gfx/Bitmap.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dialog {

// Colours of the dialog, from Windows colour values (00BBGGRR).
Fl_Color WinColor(int32_t value);
extern const Fl_Color FaceColor;       // button face, pages, group boxes
extern const Fl_Color FlatBorderColor; // the flat controls' border: grey 143
extern const Fl_Color GrayTextColor;   // grey text

// A toolkit font for a Windows face name, found through the same face table as captions use.
Fl_Font FontFor(const std::string& windowsFace);

// A transparent text label. With AutoSize it takes the size of its text.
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

// A rectangle with a one-pixel black pen and a vertical hatch.
class TShape : public Fl_Widget {
public:
    TShape(int x, int y, int w, int h);
    void draw() override;
    int handle(int event) override;
};

// The background picture; any mouse button pressed on it drags the window.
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

// One page of a page control; children are placed in window coordinates inside it.
class TTabSheet : public Fl_Group {
public:
    TTabSheet(int x, int y, int w, int h, const char* caption);
    std::string Caption;
    bool TabVisible = true;
};

// Pages under a row of tabs. A page whose tab is hidden can still be the active page.
class TPageControl : public Fl_Group {
public:
    TPageControl(int x, int y, int w, int h);
    // A new page filling the area under the tabs (call between begin and end of nothing else).
    TTabSheet* AddPage(const char* caption);
    void SetActivePage(TTabSheet* page);
    TTabSheet* ActivePage() const { return FActive; }
    void SetTabVisible(TTabSheet* page, bool visible);
    // The next (or previous) page with a visible tab becomes active, round the end.
    void SelectNextPage(bool forward);
    // What shows behind the tab row (the form's picture, in window coordinates).
    Fl_Image* Backdrop = nullptr;
    static constexpr int TabRowHeight = 20;

    void draw() override;
    int handle(int event) override;

private:
    struct TTabPlace {
        TTabSheet* Page;
        int Left, Right;
    };
    std::vector<TTabPlace> TabPlaces() const;

    std::vector<TTabSheet*> FPages;
    TTabSheet* FActive = nullptr;
};

// A group box: a flat grey frame with its caption on the top line.
class TFlatGroupBox : public Fl_Group {
public:
    TFlatGroupBox(int x, int y, int w, int h, const char* caption);
    void draw() override;
    int handle(int event) override;
};

// Check box and radio button with a flat grey-bordered box; they size themselves to their
// caption.
class TFlatCheckBox : public Fl_Check_Button {
public:
    TFlatCheckBox(int x, int y, const char* caption);
    void draw() override;
};

class TFlatRadioButton : public Fl_Round_Button {
public:
    TFlatRadioButton(int x, int y, const char* caption);
    void draw() override;
};

// The standard named colours of a colour picker, each with a 12-pixel swatch; a colour that is
// none of them shows as an extra "Custom" entry at the top.
class TFlatColorComboBox : public Fl_Choice {
public:
    TFlatColorComboBox(int x, int y, int w, int h);
    ~TFlatColorComboBox() override;
    void SetSelected(int32_t color);
    int32_t Selected() const;

    struct TEntry {
        std::string Name;
        int32_t Color;
    };
    static const std::vector<TEntry>& StandardColors();

    void draw() override;
    int handle(int event) override;

private:
    void Rebuild(const std::vector<TEntry>& entries);

    std::vector<TEntry> FEntries;
    std::vector<Fl_Menu_Item> FItems;
};

// An integer edit with up and down arrows. Its value is always inside MinValue..MaxValue: a
// value set is clamped, typed text is clamped when the edit loses the focus, and a text that
// is not a number counts as MinValue.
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

// A push button; the default one answers Enter wherever the focus is (unless another button
// has it) and wears a dark frame.
class TButton : public Fl_Button {
public:
    TButton(int x, int y, int w, int h, const char* caption);
    bool Default = false;
    void draw() override;
    int handle(int event) override;
};

// Read-only text that wraps at the edge and scrolls.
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
