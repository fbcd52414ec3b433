#pragma once
// What the settings dialog's widgets share: the colours of a Windows dialog, its fonts, the
// raised edge of buttons and pages, and the size of the flat check boxes and radio buttons.

#include <FL/Enumerations.H>
#include <FL/Fl_Widget.H>

#include <cstdint>
#include <string>

namespace dialog {

// Colours of the dialog, from Windows colour values (00BBGGRR).
Fl_Color WinColor(int32_t value);
extern const Fl_Color FaceColor;       // button face, pages, group boxes
extern const Fl_Color FlatBorderColor; // the flat controls' border: grey 143
extern const Fl_Color GrayTextColor;   // grey text
extern const Fl_Color ShadowColor;     // a raised edge's inner shadow; marks of a disabled control
extern const Fl_Color DarkShadowColor; // a raised edge's outer shadow

// A toolkit font for a Windows face name, found through the same face table as captions use.
Fl_Font FontFor(const std::string& windowsFace);
// The dialog's own font for controls: MS Sans Serif of height 11 pixels.
constexpr int DefaultSize = 11;
Fl_Font DefaultFont();

// The baseline of text in the current font drawn with its top at top (as Windows places label
// text).
int Baseline(int top);

// The raised edge of a box: light above and left, a dark outer and a lighter inner shadow
// below and right. The face inside is left to the caller.
void DrawRaisedEdge(int x, int y, int w, int h);

// The flat check box and radio button: their mark's size and their height.
constexpr int FlatBoxSize = 13, FlatButtonHeight = 17;
// The dialog's font on a flat check box or radio button, and its size from its caption.
void FitFlatButton(Fl_Widget& button);

} // namespace dialog
