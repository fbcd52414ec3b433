#include "app/HackMode.h"

#include "platform/ui/Application.h"
#include "platform/ui/Desktop.h"
#include "show/FullscreenFormP.h"
#include "show/ShowForm.h"

#include <FL/Fl.H>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace app {

namespace {

// The show inside xscreensaver's window: full size, captions and backdrop as in a show run.
// xscreensaver owns input, locking, the cursor and the saver state, so none of that is here.
class THackForm : public show::TShowForm {
public:
    explicit THackForm(uint32_t window) {
        ParentWindow = window;
        AcceptInput = false;
        Color = 0;
        gfx::Rect r;
        if (platform::ui::GetForeignWindowRect(window, r)) {
            Width = gfx::RectWidth(r);
            Height = gfx::RectHeight(r);
        }
    }
    ~THackForm() override { Runner.reset(); }

    void FormShow() override { Runner = std::make_unique<show::TRunSkivoscreen>(this, false); }
    void FormClose() override {
        if (Runner && Runner->Viewer)
            Runner->Viewer->StopTransition();
        if (Runner)
            Runner->ShowTimer.SetEnabled(false);
    }

    std::unique_ptr<show::TRunSkivoscreen> Runner;
};

// SIGTERM only writes a byte; the loop reads it and ends the run on the main thread.
int SignalPipe[2] = {-1, -1};

void OnSignal(int) {
    int saved = errno;
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(SignalPipe[1], &byte, 1);
    errno = saved;
}

void OnSignalPipe(int fd, void*) {
    char buffer[16];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    platform::ui::TApplication::Terminate();
}

bool ParseWindowId(const char* text, uint32_t& window) {
    if (!text || !*text)
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 0);
    if (errno != 0 || *end != '\0' || value == 0 || value > 0xFFFFFFFFul)
        return false;
    window = uint32_t(value);
    return true;
}

} // namespace

bool IsHackMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-root") == 0 || std::strcmp(argv[i], "-window-id") == 0)
            return true;
    return false;
}

int RunHackMode(int argc, char** argv) {
    using platform::ui::TApplication;
    uint32_t window = 0;
    bool root = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-window-id") == 0) {
            if (i + 1 >= argc || !ParseWindowId(argv[i + 1], window))
                return 1;
            ++i;
        } else if (std::strcmp(argv[i], "-root") == 0) {
            root = true;
        }
    }
    if (!TApplication::Initialize())
        return 1;
    if (window == 0 && root) {
        // xscreensaver names its own window; without it the screen's root window.
        if (!ParseWindowId(std::getenv("XSCREENSAVER_WINDOW"), window))
            window = platform::ui::RootWindowId();
    }
    if (window == 0)
        return 1;

    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    Fl::add_fd(SignalPipe[0], FL_READ, OnSignalPipe);

    THackForm form(window);
    form.Show();
    TApplication::Run(form);
    form.Close();
    Fl::remove_fd(SignalPipe[0]);
    return 0;
}

} // namespace app
