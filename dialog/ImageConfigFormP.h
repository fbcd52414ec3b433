#pragma once
// The settings dialog: a borderless 442 x 342 window with the saver's title, author and link,
// three pages of options (Options, Exit Conditions, Readme), OK and Cancel. OK copies the
// controls into the settings record and saves the settings file; Cancel closes without writing.
// Closing it ends the settings run.

#include "dialog/BackgroundImage.h"
#include "dialog/Button.h"
#include "dialog/FlatCheckBox.h"
#include "dialog/FlatColorComboBox.h"
#include "dialog/FlatGroupBox.h"
#include "dialog/FlatRadioButton.h"
#include "dialog/FlatSpinEditInteger.h"
#include "dialog/ImageConfigFormPLogic.h"
#include "dialog/ImageConfigFormPRun.h"
#include "dialog/Label.h"
#include "dialog/Memo.h"
#include "dialog/PageControl.h"
#include "dialog/Shape.h"

#include <FL/Fl_Double_Window.H>

#include <memory>

// The toolkit's drawing header brings in Xlib, whose name for the first mouse button is a macro
// of the same name as the form's Cancel button.
#undef Button1

namespace dialog {

class TDistributeConfigForm {
public:
    TDistributeConfigForm();
    ~TDistributeConfigForm();
    TDistributeConfigForm(const TDistributeConfigForm&) = delete;
    TDistributeConfigForm& operator=(const TDistributeConfigForm&) = delete;

    // Fills the controls from the settings, centres the window on the desktop and shows it.
    void Show();
    void Close();
    bool Visible() const;
    Fl_Double_Window& Window();
    // Called once, after the first complete paint of the window.
    std::function<void()> OnFirstPaint;

    // Handlers, by the names of their components and events.
    void FormShow();
    void ShowCursorCheckClick(Fl_Widget* sender);
    void _BtnOKClick(Fl_Widget* sender);
    void Button1Click(Fl_Widget* sender);
    void _TextWebsiteClick(TLabel* sender);
    void Image1MouseDown(int x, int y);
    void Image1MouseMove(int x, int y);
    void Image1MouseUp(int x, int y);

    // Enter: the focused push button, else OK.
    void EnterPressed();
    // The controls' state as OK would store it.
    TOptionControls ReadControls() const;

private:
    class TWindow;
    void LoadReadme();

    std::unique_ptr<TWindow> FWindow;

public:
    // The components, by their designer names; the window owns them.
    TBackgroundImage* Image1;
    TLabel* CaptionLabel;
    TShape* Shape1;
    TLabel* title_label;
    TLabel* AuthorLabel;
    TLabel* WebsiteLabel;
    TPageControl* PageControl1;
    TTabSheet* TabSheet1;
    TTabSheet* TabSheet4;
    TTabSheet* TabSheet2;
    TLabel* _Text2skivo;
    TLabel* _TextWebsite;
    TButton* _BtnOK;
    TButton* Button1;

    TFlatGroupBox* FlatGroupBox5;
    TLabel* Label5;
    TFlatColorComboBox* BackcolorCb;
    TLabel* Label6;
    TFlatSpinEditInteger* IntervalEdit;
    TLabel* Label7;
    TFlatSpinEditInteger* SpeedEdit;
    TFlatGroupBox* FlatGroupBox1;
    TFlatRadioButton* OriginalRadio;
    TFlatRadioButton* StretchRadio;
    TFlatGroupBox* FlatGroupBox2;
    TFlatRadioButton* NormalizeRadio;
    TFlatRadioButton* RandomizeRadio;
    TFlatCheckBox* PlayMusicCheck;
    TFlatCheckBox* CaptionCheck;

    TFlatGroupBox* FlatGroupBox6;
    TFlatCheckBox* MouseMoveCheck;
    TFlatCheckBox* MousePressCheck;
    TFlatCheckBox* KeyboardCheck;
    TFlatCheckBox* ShowCursorCheck;
    TFlatCheckBox* EscKeyCheck;

    TMemo* Memo1;

private:
    // Window dragging.
    bool Dragging = false;
    int DragStartX = 0, DragStartY = 0;
};

} // namespace dialog
