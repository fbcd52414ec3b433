#include "platform/ui/Application.h"

#include "platform/ui/Desktop.h"
#include "platform/ui/Form.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/wayland/WaylandDisplay.h"
#include "platform/ui/x11/XDisplay.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform::ui {

namespace {

// SIGTERM and SIGINT only write their number here; the loop reads it on the main thread.
int SignalPipe[2] = {-1, -1};

void OnSignal(int sig) {
    int saved = errno;
    char byte = char(sig);
    [[maybe_unused]] ssize_t n = write(SignalPipe[1], &byte, 1);
    errno = saved;
}

// A termination signal closes the main form the way its own close does (so a show gives back
// the cursor and the saver state and stops its music), only without asking for a password.
// With no form running, the signal does what it would have done.
void OnSignalPipe(int fd, void*) {
    char byte = 0;
    int sig = 0;
    while (read(fd, &byte, 1) > 0)
        sig = byte;
    if (sig == 0)
        return;
    TForm* mainForm = RunningMainForm();
    if (!mainForm) {
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    mainForm->Close();
    TApplication::Terminate();
}

void HandleTerminationSignals() {
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    Fl::add_fd(SignalPipe[0], FL_READ, OnSignalPipe);
}

int Dispatch(int event, Fl_Window* window) {
    switch (event) {
    case FL_ENTER:
    case FL_FOCUS:
        // Passing these makes the toolkit send a mouse move straight to the window, past
        // this filter; our windows have no widgets that need them.
        return 1;
    default:
        break;
    }
    switch (event) {
    case FL_KEYDOWN:
    case FL_KEYUP:
    case FL_PUSH:
    case FL_RELEASE:
    case FL_MOVE:
    case FL_DRAG:
    case FL_MOUSEWHEEL:
        NoteUserInput();
        break;
    default:
        break;
    }
    TInputEvent input;
    input.Event = event;
    input.Key = unsigned(Fl::event_key());
    input.Button = Fl::event_button();
    input.Alt = Fl::event_state(FL_ALT) != 0;
    input.X = Fl::event_x();
    input.Y = Fl::event_y();
    input.WheelDelta = Fl::event_dy();
    TMsg msg;
    if (TranslateInput(input, msg) && TApplication::FilterMessage(msg))
        return 1;
    // A handler may have closed the window the event was for.
    if (window && !window->shown())
        return 1;
    return Fl::handle_(event, window);
}

} // namespace

bool OpenWindowSystem() {
    // Under Wayland the toolkit's loop runs without an X display, serving the compositor's
    // connection among its other sources.
    if (wayland::Chosen()) {
        if (!wayland::Open())
            return false;
        HandleTerminationSignals();
        return true;
    }
    // Opening the display ourselves first: the toolkit ends the process when it cannot. The
    // toolkit then shares the connection the foreground window was read through.
    Display* display = SharedDisplay();
    if (!display)
        return false;
    fl_open_display(display);
    Fl::visual(FL_RGB); // opens the display with a true-colour visual
    InstallQuietErrorHandler();
    Fl::event_dispatch(Dispatch);
    HandleTerminationSignals();
    return true;
}

} // namespace platform::ui
