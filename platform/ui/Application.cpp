#include "platform/ui/Application.h"

#include "platform/MainThread.h"
#include "platform/ui/Form.h"
#include "platform/ui/WindowSystem.h"

#include <FL/Fl.H>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace platform::ui {

namespace {

std::vector<TApplicationEvents*> EventHandlers;
bool Ready = false;
bool Terminated = false;
TForm* MainForm = nullptr;

// Set on the main thread when a wake-up is taken from the toolkit. Any toolkit pump may take
// it (also one inside the hand-off's own serving, just after the queue was found empty), so
// the loop must not block again until it has served the queue once more.
std::atomic<bool> Woken{false};

void NoteWake(void*) {
    Woken = true;
}

void Wake() {
    // The toolkit's ring of callbacks can be full for a moment: try again until it takes this.
    while (Fl::awake(NoteWake, nullptr) != 0)
        std::this_thread::yield();
}

void Pump() {
    Fl::check();
}

} // namespace

bool TApplication::Initialize() {
    if (Ready)
        return true;
    if (!OpenWindowSystem())
        return false;
    SetMainThread();
    Fl::lock();
    SetWindowLoopHooks(Wake, Pump);
    Ready = true;
    return true;
}

void TApplication::Run(TForm& mainForm) {
    Terminated = false;
    TForm* outer = MainForm;
    MainForm = &mainForm;
    while (!Terminated && mainForm.Visible()) {
        if (!Woken.exchange(false))
            Fl::wait(1e20);
        Woken = false;
        platform::ProcessMessages();
    }
    MainForm = outer;
}

TForm* RunningMainForm() {
    return MainForm;
}

void TApplication::Terminate() {
    Terminated = true;
}

bool TApplication::FilterMessage(TMsg& msg) {
    // A handler may remove itself (its form closes) while the message is delivered.
    std::vector<TApplicationEvents*> handlers = EventHandlers;
    bool handled = false;
    for (TApplicationEvents* h : handlers) {
        if (std::find(EventHandlers.begin(), EventHandlers.end(), h) == EventHandlers.end())
            continue;
        if (h->OnMessage)
            h->OnMessage(msg, handled);
        if (handled)
            break;
    }
    return handled;
}

TApplicationEvents::TApplicationEvents() {
    EventHandlers.push_back(this);
}

TApplicationEvents::~TApplicationEvents() {
    EventHandlers.erase(std::remove(EventHandlers.begin(), EventHandlers.end(), this),
                        EventHandlers.end());
}

} // namespace platform::ui
