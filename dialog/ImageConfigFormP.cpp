/*
 * Builds and runs the borderless settings dialog. The constructor lays out every widget inside the
 * owned TWindow and wires their callbacks back to the form's handlers. Show fills the controls
 * from the settings record through FormShow, then centres and shows the window. RunConfigDialog
 * runs the toolkit's event loop until the window is hidden, and meanwhile a global dispatch hook
 * hands Enter and Ctrl+Tab to the active form before any widget sees them. OK reads the controls
 * into a TOptionControls, stores it into the settings and saves them; Cancel and the window
 * manager's close request both end in Close. Dragging the background picture moves the window.
 */
#include "dialog/ImageConfigFormP.h"

#include "dialog/ImageConfigFormPBackground.h"
#include "dialog/WidgetStyle.h"
#include "platform/ShellOpen.h"
#include "platform/ui/DialogSupport.h"
#include "settings/FileHelpers.h"
#include "settings/SaverSetting.h"

#include <FL/Fl.H>
#include <FL/Fl_Tooltip.H>
#ifndef _WIN32
#include <FL/Fl_PNG_Image.H>
#endif

#include <fstream>
#include <iterator>

namespace dialog {

// The packaged icon as PNG bytes (empty when the build had no way to draw it).
extern const unsigned char WindowIconPng[];
extern const size_t WindowIconPngSize;

namespace {

// A readme is a short text; a huge file must not hold up the dialog.
constexpr std::streamsize MaxReadmeBytes = 1 << 20;

// Passed through WinColor, so the integer holds red in its low byte, then green, then blue.
const Fl_Color LinkColor = WinColor(16725815);
constexpr int LinkSize = 12;

// The new label joins whichever group is current. SetCaption fits a label whose AutoSize is on to
// its text, so the zero size is only a starting value.
TLabel* NewLabel(int x, int y, const char* caption) {
    auto* label = new TLabel(x, y, 0, 0);
    label->SetCaption(caption);
    return label;
}

// The dialog that takes its keys before its widgets.
TDistributeConfigForm* ActiveDialog = nullptr;

// Shift is allowed, so Shift+Enter still counts; any Alt, Ctrl or Meta modifier makes it an
// ordinary key.
bool IsEnter() {
    return (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) &&
           !Fl::event_state(FL_ALT | FL_CTRL | FL_META);
}

// The toolkit's groups use Enter to move the focus on; in a dialog it presses the focused
// button, or else the default one, wherever the focus is. Keys the dialog takes before any
// widget sees them.
int DispatchDialogEvent(int event, Fl_Window* window) {
    // Only key presses aimed at the dialog's own window are intercepted. Other windows, such as a
    // combo box's popup list, and all other events go straight to the default dispatch.
    if (event == FL_KEYBOARD && ActiveDialog && window == &ActiveDialog->Window()) {
        if (IsEnter()) {
            ActiveDialog->EnterPressed();
            return 1;
        }
        // Ctrl+Tab and Ctrl+Shift+Tab turn the pages, as in any tabbed dialog.
        if (Fl::event_key() == FL_Tab && Fl::event_state(FL_CTRL) &&
            !Fl::event_state(FL_ALT | FL_META)) {
            ActiveDialog->PageControl1->SelectNextPage(!Fl::event_state(FL_SHIFT));
            return 1;
        }
    }
    // The toolkit's own dispatch, so every event not taken above is handled as if no hook were
    // installed.
    return Fl::handle_(event, window);
}

} // namespace

// The borderless window. Escape reaches it as a shortcut nobody took and does nothing; a close
// request from the window manager closes without saving, as Cancel does.
class TDistributeConfigForm::TWindow : public Fl_Double_Window {
public:
    explicit TWindow(TDistributeConfigForm& form)
        : Fl_Double_Window(DialogWidth, DialogHeight, "Image Saver Setting"), FForm(form) {
        // Borderless, yet an ordinary top-level window of the program: the desktop lists it
        // in its task bar and window switcher under the program's name and icon.
        clear_border();
        xclass("imagesaver");
#ifndef _WIN32 // a Windows program's icon is its resource
        // The icon is used only when bytes exist and they decode to a four-channel picture of
        // nonzero width; otherwise the window keeps its default icon.
        if (WindowIconPngSize > 0) {
            Fl_PNG_Image png(nullptr, WindowIconPng, int(WindowIconPngSize));
            if (png.w() > 0 && png.d() == 4)
                icon(&png);
        }
#endif
        // The window's callback runs both for a close request and for an unclaimed Escape;
        // CloseRequested tells the two apart.
        callback(CloseRequested, this);
    }
    ~TWindow() override {
        // A window destroyed before the zero-delay timeout fires must not leave it pending with a
        // pointer to freed memory.
        Fl::remove_timeout(AfterFirstPaint, this);
    }

    void draw() override {
        Fl_Double_Window::draw();
        // FPainted limits this to the first draw. The zero-delay timeout runs after this draw has
        // returned, so the first frame is complete when AfterFirstPaint runs.
        if (!FPainted) {
            FPainted = true;
            Fl::add_timeout(0, AfterFirstPaint, this);
        }
    }

private:
    static void CloseRequested(Fl_Widget*, void* data) {
        // Escape arrives as a shortcut event; returning here leaves the dialog open.
        if (Fl::event() == FL_SHORTCUT)
            return;
        static_cast<TWindow*>(data)->FForm.Button1Click(nullptr);
    }

    // The window is on screen now: it can take the keyboard, so Enter reaches OK even under a
    // window manager that leaves new windows unfocused.
    static void AfterFirstPaint(void* data) {
        auto* self = static_cast<TWindow*>(data);
        // The window may have been hidden between the first draw and the timeout, and then it must
        // not grab the keyboard.
        if (!self->shown())
            return;
        platform::ui::TakeKeyboardFocus(*self);
        if (self->FForm.OnFirstPaint)
            self->FForm.OnFirstPaint();
    }

    TDistributeConfigForm& FForm;
    bool FPainted = false;
};

TDistributeConfigForm::TDistributeConfigForm() {
    // The window is created first and made the current group, so every widget made with new below
    // becomes its child and is deleted with it.
    FWindow = std::make_unique<TWindow>(*this);
    Fl_Double_Window& w = *FWindow;
    w.begin();

    // Made first, the picture is the bottom child. Presses reach the widgets above it before it,
    // so only a press that no widget takes starts a window drag.
    Image1 = new TBackgroundImage(0, 0, DialogBackground());
    Image1->OnMouseDown = [this](int x, int y) { Image1MouseDown(x, y); };
    Image1->OnMouseMove = [this](int x, int y) { Image1MouseMove(x, y); };
    Image1->OnMouseUp = [this](int x, int y) { Image1MouseUp(x, y); };

    CaptionLabel = NewLabel(44, 8, "2Skivo Image Screensaver Properties");
    Shape1 = new TShape(30, 33, 396, 51);
    // With AutoSize off the title keeps its box, and TLabel::draw clips a longer title to it.
    title_label = new TLabel(40, 36, 228, 26);
    title_label->AutoSize = false;
    title_label->SetFont(FontFor("Comic Sans MS"), 19, FL_BLACK, false);
    AuthorLabel = new TLabel(272, 48, 144, 13);
    AuthorLabel->AutoSize = false;
    AuthorLabel->RightAlign = true;
    // A fixed, right-aligned box keeps the link's right edge in the same place whatever the link's
    // length.
    WebsiteLabel = new TLabel(140, 63, 276, 13);
    WebsiteLabel->AutoSize = false;
    WebsiteLabel->RightAlign = true;
    WebsiteLabel->HandCursor = true;
    WebsiteLabel->SetFont(FontFor("MS Sans Serif"), LinkSize, LinkColor, true);
    WebsiteLabel->OnClick = [this](TLabel* sender) { _TextWebsiteClick(sender); };

    PageControl1 = new TPageControl(29, 95, 397, 201);
    // The tab row is painted from the background picture, so the gaps beside the tabs show the
    // picture rather than a flat face.
    PageControl1->Backdrop = &Image1->Picture();
    // The first page added becomes the active one; the others start hidden.
    TabSheet1 = PageControl1->AddPage("Options");
    TabSheet4 = PageControl1->AddPage("Exit Conditions");
    TabSheet2 = PageControl1->AddPage("Readme");

    // Options.
    int sx = TabSheet1->x(), sy = TabSheet1->y();
    // A tab sheet ends itself in its constructor, so it must be begun again before its children
    // are made.
    TabSheet1->begin();
    // A group box's constructor leaves it the current group, so the widgets made before its end()
    // become its children; they are placed by offsets from its corner.
    FlatGroupBox5 = new TFlatGroupBox(sx + 10, sy + 15, 191, 102, "Transition Setting");
    {
        int gx = FlatGroupBox5->x(), gy = FlatGroupBox5->y();
        Label5 = NewLabel(gx + 10, gy + 23, "Background Color: ");
        BackcolorCb = new TFlatColorComboBox(gx + 112, gy + 19, 69, 22);
        Label6 = NewLabel(gx + 10, gy + 50, "Image Interval (secs):");
        IntervalEdit = new TFlatSpinEditInteger(gx + 124, gy + 46, 57, 20, IntervalRange.Min,
                                                IntervalRange.Max);
        // Starting values, kept only until FormShow loads the settings.
        IntervalEdit->SetValue(3);
        Label7 = NewLabel(gx + 10, gy + 75, "Effect Speed:");
        SpeedEdit =
            new TFlatSpinEditInteger(gx + 124, gy + 72, 57, 20, SpeedRange.Min, SpeedRange.Max);
        SpeedEdit->SetValue(4);
    }
    FlatGroupBox5->end();
    FlatGroupBox1 = new TFlatGroupBox(sx + 212, sy + 15, 167, 50, "Image Size");
    // Created inside FlatGroupBox1, these two radios form one exclusive set; setonly picks the
    // initial one and clears its partner.
    OriginalRadio = new TFlatRadioButton(sx + 212 + 8, sy + 15 + 24, "Original Size");
    StretchRadio = new TFlatRadioButton(sx + 212 + 92, sy + 15 + 24, "Stretch");
    OriginalRadio->setonly();
    FlatGroupBox1->end();
    FlatGroupBox2 = new TFlatGroupBox(sx + 212, sy + 71, 167, 46, "Image Sequence");
    NormalizeRadio = new TFlatRadioButton(sx + 212 + 8, sy + 71 + 20, "Normalize");
    RandomizeRadio = new TFlatRadioButton(sx + 212 + 92, sy + 71 + 20, "Shuffle");
    NormalizeRadio->setonly();
    FlatGroupBox2->end();
    PlayMusicCheck = new TFlatCheckBox(sx + 20, sy + 126, "Play background music");
    CaptionCheck = new TFlatCheckBox(sx + 20, sy + 146, "Show Image Caption");
    TabSheet1->end();

    // Exit Conditions.
    sx = TabSheet4->x(), sy = TabSheet4->y();
    TabSheet4->begin();
    FlatGroupBox6 = new TFlatGroupBox(sx + 18, sy + 11, 255, 96, "Saver Exit Conditions");
    MouseMoveCheck = new TFlatCheckBox(sx + 18 + 20, sy + 11 + 21, "Mouse Move Event");
    MousePressCheck = new TFlatCheckBox(sx + 18 + 20, sy + 11 + 45, "Mouse Button Press");
    KeyboardCheck = new TFlatCheckBox(sx + 18 + 20, sy + 11 + 69, "Keyboard Button Press");
    FlatGroupBox6->end();
    ShowCursorCheck =
        new TFlatCheckBox(sx + 30, sy + 115, "Show mouse cursor && Ignore mouse events");
    EscKeyCheck = new TFlatCheckBox(sx + 30, sy + 136, "Exit only when press ESC key ");
    TabSheet4->end();
    // All five check boxes share one handler, so a change to any of them recomputes which exit
    // conditions can be edited.
    for (Fl_Widget* check :
         {static_cast<Fl_Widget*>(MouseMoveCheck), static_cast<Fl_Widget*>(MousePressCheck),
          static_cast<Fl_Widget*>(KeyboardCheck), static_cast<Fl_Widget*>(ShowCursorCheck),
          static_cast<Fl_Widget*>(EscKeyCheck)}) {
        check->callback(
            [](Fl_Widget* sender, void* data) {
                static_cast<TDistributeConfigForm*>(data)->ShowCursorCheckClick(sender);
            },
            this);
    }

    // Readme.
    TabSheet2->begin();
    Memo1 = new TMemo(TabSheet2->x(), TabSheet2->y(), TabSheet2->w(), TabSheet2->h());
    TabSheet2->end();

    w.begin(); // the pages and groups above ended themselves
    _Text2skivo = NewLabel(33, 308, "- Powered by");
    _Text2skivo->labelcolor(GrayTextColor);
    _TextWebsite = new TLabel(98, 308, 0, 0);
    _TextWebsite->SetFont(FontFor("MS Sans Serif"), LinkSize, GrayTextColor, true);
    _TextWebsite->SetCaption(MakerWebsiteCaption);
    _TextWebsite->SetHint(MakerWebsite);
    _TextWebsite->HandCursor = true;
    _TextWebsite->OnClick = [this](TLabel* sender) { _TextWebsiteClick(sender); };

    // The lambdas capture nothing, so they convert to plain callback functions; they get the form
    // through the data pointer.
    _BtnOK = new TButton(265, 305, 73, 25, "&OK");
    // Default draws OK with the heavy frame and lets it fire on an Enter that no widget takes.
    _BtnOK->Default = true;
    _BtnOK->callback(
        [](Fl_Widget* sender, void* data) {
            static_cast<TDistributeConfigForm*>(data)->_BtnOKClick(sender);
        },
        this);
    Button1 = new TButton(349, 305, 73, 25, "&Cancel");
    Button1->callback(
        [](Fl_Widget* sender, void* data) {
            static_cast<TDistributeConfigForm*>(data)->Button1Click(sender);
        },
        this);
    w.end();
}

// Destroying the unique_ptr deletes the window, and with it every widget made inside it.
TDistributeConfigForm::~TDistributeConfigForm() = default;

Fl_Double_Window& TDistributeConfigForm::Window() {
    return *FWindow;
}

void TDistributeConfigForm::Show() {
    // The controls are filled before the window is shown, so the first paint already has the
    // settings' values.
    FormShow();
    int x = 0, y = 0, width = 0, height = 0;
    // Centred on the full area of screen 0: on a 1920 by 1080 screen at the origin, the window
    // goes to (739, 369).
    Fl::screen_xywh(x, y, width, height, 0);
    FWindow->position(x + (width - DialogWidth) / 2, y + (height - DialogHeight) / 2);
    FWindow->show();
    // This needs the native window that show() has just created.
    platform::ui::ListAsOrdinaryWindow(*FWindow);
}

void TDistributeConfigForm::Close() {
    // Hiding makes Visible false, which ends the wait loop in RunConfigDialog.
    FWindow->hide();
}

bool TDistributeConfigForm::Visible() const {
    return FWindow->shown();
}

void TDistributeConfigForm::LoadReadme() {
    const std::string path = settings::ToNativePath(settings::DataFolder + "readme.txt");
    // Without the file, the memo keeps whatever text it had, which is empty on the first show.
    if (!settings::FileExists(path))
        return;
    std::ifstream in(path, std::ios::binary);
    // The buffer is sized to the cap and then cut to the bytes actually read. A 300-byte file
    // leaves 300 bytes, a larger file only its first MaxReadmeBytes, and a failed read none.
    std::string bytes(size_t(MaxReadmeBytes), '\0');
    in.read(bytes.data(), MaxReadmeBytes);
    bytes.resize(size_t(in.gcount()));
    Memo1->SetText(ReadmeText(bytes));
}

void TDistributeConfigForm::FormShow() {
    const settings::TSaverSetting& s = settings::SaverSetting;
    // Each show starts on the Options page.
    PageControl1->SetActivePage(TabSheet1);
    AuthorLabel->SetCaption(s.Author);
    WebsiteLabel->SetCaption(s.Website);
    title_label->SetCaption(s.ScrName);
    // This must come before the NoUserSetting check below, which asks whether the memo has text.
    LoadReadme();

    // ControlsFromSettings gets both the settings and the controls' current state; on the first
    // show, that state is the constructor's starting values.
    const TOptionControls c = ControlsFromSettings(s, ReadControls());
    (c.StretchChecked ? StretchRadio : OriginalRadio)->setonly();
    (c.RandomizeChecked ? RandomizeRadio : NormalizeRadio)->setonly();
    BackcolorCb->SetSelected(c.BackColor);
    IntervalEdit->SetValue(c.Interval);
    SpeedEdit->SetValue(c.Speed);
    if (c.PlayMusicVisible)
        PlayMusicCheck->show();
    else
        PlayMusicCheck->hide();
    if (c.CaptionVisible)
        CaptionCheck->show();
    else
        CaptionCheck->hide();
    CaptionCheck->value(c.CaptionChecked);
    PlayMusicCheck->value(c.PlayMusicChecked);
    MouseMoveCheck->value(c.MouseMoveChecked);
    MousePressCheck->value(c.MousePressChecked);
    KeyboardCheck->value(c.KeyboardChecked);
    ShowCursorCheck->value(c.ShowCursorChecked);
    EscKeyCheck->value(c.EscKeyChecked);
    // Setting check values from code fires no callbacks, so the enabled state of the exit
    // conditions is refreshed by hand.
    ShowCursorCheckClick(nullptr);

    if (s.Hide2SkivoText) {
        _TextWebsite->hide();
        _Text2skivo->hide();
    }
    if (s.NoUserSetting) {
        // PagesFor decides the tabs partly from whether the readme has text, which LoadReadme has
        // already loaded.
        const TPages pages = PagesFor(true, !Memo1->Text().empty());
        PageControl1->SetTabVisible(TabSheet1, pages.OptionsTab);
        PageControl1->SetTabVisible(TabSheet4, pages.ExitTab);
        PageControl1->SetTabVisible(TabSheet2, pages.ReadmeTab);
        // The readme page becomes active even if PagesFor hid its tab, since SetTabVisible hides
        // only tabs, never the page bodies.
        PageControl1->SetActivePage(TabSheet2);
    }
    // This applies to every tooltip in the program, not only this dialog's.
    Fl_Tooltip::delay(0.1f);
    if (s.Hide2SkivoText)
        CaptionLabel->hide();

    const TLinkLabels links =
        MakeLinkLabels(s.Author, s.Website, s.ScrEmail, AuthorLabel->y(), WebsiteLabel->y());
    WebsiteLabel->SetCaption(links.WebsiteCaption);
    WebsiteLabel->SetHint(links.WebsiteHint);
    AuthorLabel->SetCaption(links.AuthorCaption);
    AuthorLabel->position(AuthorLabel->x(), links.AuthorTop);
    // An author link takes the website label's font, colour, underline, cursor and click handler.
    // The handler opens the clicked label's own hint, so the author's hint becomes its target.
    if (links.AuthorIsLink) {
        AuthorLabel->SetFont(WebsiteLabel->labelfont(), WebsiteLabel->labelsize(),
                             WebsiteLabel->labelcolor(), WebsiteLabel->Underline());
        AuthorLabel->HandCursor = WebsiteLabel->HandCursor;
        AuthorLabel->OnClick = WebsiteLabel->OnClick;
        AuthorLabel->SetHint(links.AuthorHint);
    }
}

void TDistributeConfigForm::ShowCursorCheckClick(Fl_Widget*) {
    // Only the mouse-move check follows the rule directly; the other two copy its enabled state
    // below.
    if (ExitEventsEnabled(ShowCursorCheck->value(), EscKeyCheck->value()))
        MouseMoveCheck->activate();
    else
        MouseMoveCheck->deactivate();
    for (TFlatCheckBox* follower : {MousePressCheck, KeyboardCheck})
        if (MouseMoveCheck->active())
            follower->activate();
        else
            follower->deactivate();
}

TOptionControls TDistributeConfigForm::ReadControls() const {
    TOptionControls c;
    c.StretchChecked = StretchRadio->value();
    c.RandomizeChecked = RandomizeRadio->value();
    c.BackColor = BackcolorCb->Selected();
    c.Interval = IntervalEdit->Value();
    c.Speed = SpeedEdit->Value();
    // The visibility flags record whether FormShow offered music and caption at all.
    c.PlayMusicVisible = PlayMusicCheck->visible();
    c.PlayMusicChecked = PlayMusicCheck->value();
    c.CaptionVisible = CaptionCheck->visible();
    c.CaptionChecked = CaptionCheck->value();
    c.MouseMoveChecked = MouseMoveCheck->value();
    c.MousePressChecked = MousePressCheck->value();
    c.KeyboardChecked = KeyboardCheck->value();
    c.ShowCursorChecked = ShowCursorCheck->value();
    c.EscKeyChecked = EscKeyCheck->value();
    return c;
}

void TDistributeConfigForm::_BtnOKClick(Fl_Widget*) {
    // The settings are stored and written before the window closes; Cancel skips both.
    StoreControls(ReadControls(), settings::SaverSetting);
    settings::SaveSettings();
    Close();
}

void TDistributeConfigForm::EnterPressed() {
    // Enter on Cancel cancels. With the focus on a check box, a spin edit or anything else that is
    // not a TButton, Enter acts as OK.
    auto* focused = dynamic_cast<TButton*>(Fl::focus());
    (focused ? focused : _BtnOK)->do_callback();
}

void TDistributeConfigForm::Button1Click(Fl_Widget*) {
    Close();
}

void TDistributeConfigForm::_TextWebsiteClick(TLabel* sender) {
    // Opens the text held as the clicked label's hint.
    platform::ShellOpen(sender->Hint());
}

void TDistributeConfigForm::Image1MouseDown(int x, int y) {
    // The press point is in the picture's coordinates, which TBackgroundImage computes from the
    // screen position.
    Dragging = true;
    DragStartX = x;
    DragStartY = y;
}

void TDistributeConfigForm::Image1MouseMove(int x, int y) {
    // Moving the window by the pointer's offset from the press point brings that offset back to
    // zero. Pressed at (100, 10), a pointer now at (105, 10) moves the window 5 right, after which
    // the same screen point reads (100, 10) again.
    if (Dragging)
        FWindow->position(FWindow->x() + x - DragStartX, FWindow->y() + y - DragStartY);
}

void TDistributeConfigForm::Image1MouseUp(int, int) {
    Dragging = false;
}

void RunConfigDialog() {
    // Without a display the dialog cannot open, and nothing is shown.
    if (!platform::ui::OpenDialogDisplay())
        return;
    // The toolkit's default background matches FaceColor, so widgets without their own colour
    // blend in.
    Fl::background(212, 208, 200);
    TDistributeConfigForm form;
    // ActiveDialog is set before the hook is installed and cleared only after the hook is removed,
    // so the hook never reaches a destroyed form.
    ActiveDialog = &form;
    Fl::event_dispatch(DispatchDialogEvent);
    form.Show();
    // Fl::wait blocks until an event or timeout arrives. The loop ends once OK, Cancel or a close
    // request has hidden the window.
    while (form.Visible())
        Fl::wait(1e20);
    Fl::event_dispatch(nullptr);
    ActiveDialog = nullptr;
}

} // namespace dialog
