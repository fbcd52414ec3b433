#pragma once
// What an ordinary dialog window (the settings dialog) needs from the window layer, apart from
// the show's forms: the toolkit on the shared display without the show's input filter, and
// the keyboard focus for a window that has just appeared. A dialog never grabs keyboard or
// pointer.

class Fl_Window;

namespace platform::ui {

// Opens the toolkit on the process's display; false when there is no display. Widgets then
// get their events straight from the toolkit.
bool OpenDialogDisplay();

// Gives the keyboard focus to a top-level window that is on screen now: through the window
// manager when one runs, else directly.
void TakeKeyboardFocus(Fl_Window& window);

// The toolkit hides a borderless window from task bars, taking it for a menu or a tooltip.
// Called right after a borderless top-level window is shown, this makes it an ordinary
// application window again, which desktops list in their task bars and window switchers.
void ListAsOrdinaryWindow(Fl_Window& window);

} // namespace platform::ui
