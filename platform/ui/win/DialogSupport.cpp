#define FL_INTERNALS // fl_open_display
#include "platform/ui/DialogSupport.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

namespace platform::ui {

bool OpenDialogDisplay() {
    fl_open_display();
    return true;
}

void TakeKeyboardFocus(Fl_Window& win) {
    if (!win.shown())
        return;
    HWND window = fl_xid(&win);
    if (!IsWindowVisible(window))
        return;
    ::SetForegroundWindow(window);
    ::SetFocus(window);
}

void ListAsOrdinaryWindow(Fl_Window&) {
    // The toolkit's borderless windows are ordinary windows to the Windows task bar already.
}

} // namespace platform::ui
