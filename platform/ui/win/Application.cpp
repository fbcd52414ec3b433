// Windows side of the application loop: the toolkit runs the system's own message loop, and
// every queued keyboard and mouse message passes the filter as it came from the system,
// before it is translated and dispatched.
#define FL_INTERNALS // fl_open_display
#include "platform/ui/Application.h"

#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"

#include <FL/Fl.H>
#include <FL/x.H>

namespace platform::ui {

namespace {

bool IsInput(UINT message) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_SYSCOMMAND:
        return true;
    default:
        return false;
    }
}

// Returning 1 tells the toolkit the message was handled: it is neither translated nor
// dispatched.
int FilterSystemMessage(void* event, void*) {
    const MSG* m = static_cast<const MSG*>(event);
    if (!m || !IsInput(m->message))
        return 0;
    if (m->message != WM_SYSCOMMAND)
        NoteUserInput();
    TMsg msg;
    msg.Message = m->message;
    msg.WParam = m->wParam;
    msg.LParam = m->lParam;
    return TApplication::FilterMessage(msg) ? 1 : 0;
}

} // namespace

bool OpenWindowSystem() {
    // The show and the preview draw every pixel themselves: on a screen scaled above 100 % the
    // system would otherwise stretch their frames, and the photos with them. (The settings
    // dialog opens the toolkit by its own call and keeps the system's scaling.)
    SetProcessDPIAware();
    fl_open_display();
    Fl::add_system_handler(FilterSystemMessage, nullptr);
    return true;
}

} // namespace platform::ui
