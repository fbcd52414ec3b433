#include "app/HackMode.h"
#include "app/HackOptions.h"

#include "platform/InstanceLock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Timer.h"
#include "show/FullscreenFormP.h"
#include "show/ShowForm.h"
#include "show/ShowMusic.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

namespace app {

namespace {

// The lock that lets one hack of a display play music: xscreensaver runs a hack on each
// screen or monitor, and several copies of one song would only be noise. The screen number
// is cut from the display name, so ":0.0" and ":0.1" share a lock.
std::string MusicLockName() {
    const char* env = std::getenv("DISPLAY");
    std::string display = env ? env : "";
    size_t colon = display.rfind(':');
    size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos)
        display.resize(dot);
    std::string name = "imagesaver-music-";
    for (char c : display)
        name += std::isalnum((unsigned char)c) || c == ':' || c == '.' || c == '-' ? c : '_';
    return name;
}

// The show inside xscreensaver's window: full size, captions and backdrop as in a show run.
// xscreensaver owns input, locking, the cursor and the saver state, so none of that is here.
class THackForm : public show::TShowForm {
public:
    // music: the play list when the command line asked for music, else null.
    THackForm(uint32_t window, show::TShowMusic* music) : FMusic(music) {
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

    void FormShow() override {
        Runner = std::make_unique<show::TRunSkivoscreen>(this, false);
        if (!FMusic || TryStartMusic())
            return;
        // Another hack of this display plays. When it ends (xscreensaver swaps hacks, a
        // monitor goes) its lock goes with it, and this one takes over the music.
        FMusicRetry.OnTimer = [this](platform::ui::TTimer* t) {
            if (TryStartMusic())
                t->SetEnabled(false);
        };
        FMusicRetry.SetInterval(1000);
        FMusicRetry.SetEnabled(true);
    }
    void FormClose() override {
        FMusicRetry.SetEnabled(false);
        show::StopShowMusic(FMusic);
        if (Runner && Runner->Viewer)
            Runner->Viewer->StopTransition();
        if (Runner)
            Runner->ShowTimer.SetEnabled(false);
    }

    std::unique_ptr<show::TRunSkivoscreen> Runner;

private:
    // False while another process holds the display's music. A lock that cannot be made at
    // all does not keep the music from playing.
    bool TryStartMusic() {
        if (platform::AcquireInstanceLock(MusicLockName()) ==
            platform::TInstanceLockResult::AlreadyRunning)
            return false;
        show::StartShowMusic(FMusic);
        return true;
    }

    show::TShowMusic* FMusic;
    platform::ui::TTimer FMusicRetry;
};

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

const THackOption* FindOption(const std::string& arg, std::string* inlineValue = nullptr) {
    size_t dashes = arg.compare(0, 2, "--") == 0 ? 2 : arg.compare(0, 1, "-") == 0 ? 1 : 0;
    if (dashes == 0)
        return nullptr;
    std::string name = arg.substr(dashes);
    size_t equals = name.find('=');
    std::string value;
    if (equals != std::string::npos) {
        value = name.substr(equals + 1);
        name.resize(equals);
    }
    for (const THackOption& o : HackOptionTable())
        if (name == o.Name && (o.TakesValue || equals == std::string::npos)) {
            if (inlineValue)
                *inlineValue = value;
            return &o;
        }
    return nullptr;
}

} // namespace

const std::vector<THackOption>& HackOptionTable() {
    static const std::vector<THackOption> table = {
        {"root", false,
         [](THackOptions& o, const std::string&) {
             o.Root = true;
             return true;
         }},
        {"window-id", true,
         [](THackOptions& o, const std::string& v) {
             return ParseWindowId(v.c_str(), o.WindowId);
         }},
    };
    return table;
}

bool IsHackMode(int argc, char** argv) {
    // A long option of our own keeps its arguments, whatever they look like.
    if (argc > 1 && std::strncmp(argv[1], "--", 2) == 0 && !FindOption(argv[1]) &&
        !IsHackOption(std::string(argv[1]).substr(0, std::string(argv[1]).find('='))))
        return false;
    for (int i = 1; i < argc; ++i)
        if (FindOption(argv[i]))
            return true;
    return false;
}

bool ParseHackOptions(const std::vector<std::string>& args, THackOptions& options,
                      std::string& error) {
    for (size_t i = 1; i < args.size(); ++i) {
        std::string value;
        const THackOption* option = FindOption(args[i], &value);
        if (!option)
            continue;
        if (option->TakesValue && args[i].find('=') == std::string::npos) {
            if (i + 1 >= args.size()) {
                error = args[i] + " needs a value";
                return false;
            }
            value = args[++i];
        }
        if (!option->Apply(options, value)) {
            error = "bad value for " + std::string(option->Name) + ": \"" + value + "\"";
            return false;
        }
    }
    return true;
}

int RunHackMode(int argc, char** argv) {
    using platform::ui::TApplication;
    THackOptions options;
    std::string error;
    if (!ParseHackOptions(std::vector<std::string>(argv, argv + argc), options, error)) {
        std::cerr << "imagesaver: " << error << "\n";
        return 2;
    }
    // xscreensaver reads what went wrong from stderr and the failure from the exit code.
    if (std::string problem = platform::ui::UnreachableDisplay(); !problem.empty()) {
        std::cerr << "imagesaver: " << problem << "\n";
        return 1;
    }
    // Without a window to draw in there is nothing to do.
    if (!TApplication::Initialize())
        return 0;
    uint32_t window = options.WindowId;
    if (window == 0 && options.Root) {
        // xscreensaver names its own window; without it the screen's root window.
        if (!ParseWindowId(std::getenv("XSCREENSAVER_WINDOW"), window))
            window = platform::ui::RootWindowId();
    }
    if (window == 0)
        return 0;

    // xscreensaver ends a hack with SIGTERM: the loop closes the form on it.
    {
        THackForm form(window, HackMusicAsked() ? &show::PlayListMusic() : nullptr);
        form.Show();
        TApplication::Run(form);
        form.Close();
    }
    show::EndShowMusic();
    return 0;
}

} // namespace app
