#pragma once
// The application loop. Every queued keyboard and mouse event passes a pre-dispatch filter as
// a Windows-style message (see Messages.h) before the window gets it; a TApplicationEvents
// handler may mark it handled, and then it is never dispatched. The loop also serves the
// main-thread hand-off of the worker threads.

#include "platform/ui/Messages.h"

#include <functional>

namespace platform::ui {

class TForm;

class TApplication {
public:
    // Opens the display and prepares the loop; false (and nothing else happens) when there is
    // no X display, or under Wayland (wayland/WaylandDisplay.h says when) no compositor, to
    // show on. Safe to call more than once.
    static bool Initialize();
    // Runs until the main form is no longer visible or Terminate is called. SIGTERM and
    // SIGINT close the main form (its FormClose runs) and end the loop.
    static void Run(TForm& mainForm);
    static void Terminate();
    // Feeds one message through the filter as the loop does; true when a handler marked it
    // handled.
    static bool FilterMessage(TMsg& msg);
};

// Sees every queued keyboard and mouse message before it is dispatched, while it exists.
class TApplicationEvents {
public:
    TApplicationEvents();
    ~TApplicationEvents();
    TApplicationEvents(const TApplicationEvents&) = delete;
    TApplicationEvents& operator=(const TApplicationEvents&) = delete;

    std::function<void(TMsg& Msg, bool& Handled)> OnMessage;
};

} // namespace platform::ui
