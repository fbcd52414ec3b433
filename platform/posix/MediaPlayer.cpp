#include "platform/MediaPlayer.h"

#include "platform/MainThread.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace platform {

// The playing state shared with SDL_mixer's finished hook, which runs on the audio thread at a
// natural end and inside Mix_HaltMusic on the calling thread. No SDL_mixer call is made while
// HookLock is held: the mixer holds its own audio lock while it calls the hook.
struct TMediaPlayer::TState {
    TMediaPlayer* Owner = nullptr; // null once the player is gone
    Mix_Music* Music = nullptr;
    bool Armed = false;   // a play is running whose completion is still to be reported
    bool Halting = false; // a deliberate stop is under way
};

namespace {

// SDL2_mixer brings SDL2 and some thirty libraries of codecs and sound servers with it, which
// take a good part of the program's start to map and bind; a show without music never needs
// them, so they are loaded at the first use of sound rather than with the program.
struct TSdlApi {
    decltype(&::SDL_InitSubSystem) InitSubSystem;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem;
    decltype(&::SDL_SetHint) SetHint;
    decltype(&::SDL_GetError) GetError;
    decltype(&::Mix_Init) Init;
    decltype(&::Mix_Quit) Quit;
    decltype(&::Mix_OpenAudio) OpenAudio;
    decltype(&::Mix_CloseAudio) CloseAudio;
    decltype(&::Mix_LoadMUS) LoadMUS;
    decltype(&::Mix_FreeMusic) FreeMusic;
    decltype(&::Mix_PlayMusic) PlayMusic;
    decltype(&::Mix_HaltMusic) HaltMusic;
    decltype(&::Mix_PlayingMusic) PlayingMusic;
    decltype(&::Mix_PausedMusic) PausedMusic;
    decltype(&::Mix_HookMusicFinished) HookMusicFinished;
};

const TSdlApi* LoadSdl() {
    void* mixer = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!mixer)
        return nullptr;
    static TSdlApi api;
    bool complete = true;
    auto bind = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(mixer, name));
        complete = complete && fn;
    };
    bind(api.InitSubSystem, "SDL_InitSubSystem");
    bind(api.QuitSubSystem, "SDL_QuitSubSystem");
    bind(api.SetHint, "SDL_SetHint");
    bind(api.GetError, "SDL_GetError");
    bind(api.Init, "Mix_Init");
    bind(api.Quit, "Mix_Quit");
    bind(api.OpenAudio, "Mix_OpenAudio");
    bind(api.CloseAudio, "Mix_CloseAudio");
    bind(api.LoadMUS, "Mix_LoadMUS");
    bind(api.FreeMusic, "Mix_FreeMusic");
    bind(api.PlayMusic, "Mix_PlayMusic");
    bind(api.HaltMusic, "Mix_HaltMusic");
    bind(api.PlayingMusic, "Mix_PlayingMusic");
    bind(api.PausedMusic, "Mix_PausedMusic");
    bind(api.HookMusicFinished, "Mix_HookMusicFinished");
    return complete ? &api : nullptr;
}

// Null when the library cannot be had: then there is no sound, as without a sound card.
const TSdlApi* Sdl() {
    static const TSdlApi* api = LoadSdl();
    return api;
}

// What the sound library last said went wrong, or why there is none.
std::string SdlError() {
    return Sdl() ? std::string(Sdl()->GetError()) : "SDL2_mixer cannot be loaded";
}

std::mutex HookLock;
std::shared_ptr<TMediaPlayer::TState>* Current = nullptr; // the state of the last play
bool AudioOpen = false;
bool AudioFailed = false;

// Hands one completion to the main thread. Called with HookLock held, on a state that was
// armed: disarming it here is what makes the report happen once per play.
void ReportCompletion(const std::shared_ptr<TMediaPlayer::TState>& state, TMPNotifyValues value) {
    state->Armed = false;
    Queue([state, value] {
        TMediaPlayer* owner;
        {
            std::lock_guard lock(HookLock);
            owner = state->Owner;
        }
        if (owner)
            owner->ReportNotify(value);
    });
}

void MusicFinished() {
    std::lock_guard lock(HookLock);
    if (!Current || !*Current || !(*Current)->Armed)
        return;
    const auto& state = *Current;
    ReportCompletion(state,
                     state->Halting ? TMPNotifyValues::nvAborted : TMPNotifyValues::nvSuccessful);
}

// Halts the music that plays now, if any, reporting its play as cut short (value) when the
// mixer's hook did not already report it.
void HaltCurrent(TMPNotifyValues value) {
    std::shared_ptr<TMediaPlayer::TState> state;
    {
        std::lock_guard lock(HookLock);
        if (!Current || !*Current || !(*Current)->Armed)
            return;
        state = *Current;
        state->Halting = true;
    }
    Sdl()->HaltMusic(); // the hook reports the play on this thread
    std::lock_guard lock(HookLock);
    state->Halting = false;
    if (state->Armed)
        ReportCompletion(state, value);
}

// ALSA reports a missing sound card on the terminal; the show never prints. The handler is the
// sound library's own, process-wide, so it is set before the mixer first loads it.
extern "C" void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa)
        return;
    using THandler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(THandler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler)
        setHandler(SilentAlsaError);
}

bool TryOpenAudio() {
    if (Sdl()->InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (Sdl()->OpenAudio(44100, AUDIO_S16SYS, 2, 2048) != 0) {
        Sdl()->QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// Opens the process's audio device once: the sound system, or else SDL's null output, which
// keeps real time.
bool EnsureAudio() {
    if (AudioOpen)
        return true;
    if (AudioFailed)
        return false;
    QuietAlsa();
    if (!Sdl()) {
        AudioFailed = true;
        return false;
    }
    Sdl()->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Sdl()->SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "imagesaver");
    Sdl()->Init(MIX_INIT_OGG | MIX_INIT_FLAC | MIX_INIT_MP3 | MIX_INIT_MID);
    if (!TryOpenAudio()) {
        Sdl()->SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (!TryOpenAudio()) {
            AudioFailed = true;
            return false;
        }
    }
    Sdl()->HookMusicFinished(MusicFinished);
    AudioOpen = true;
    return true;
}

} // namespace

std::string MusicFileProblem(const std::string& fileName) {
    if (!AudioOpen && !AudioFailed) {
        QuietAlsa();
        if (Sdl()) {
            Sdl()->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            Sdl()->SetHint(SDL_HINT_AUDIODRIVER, "dummy");
            Sdl()->Init(MIX_INIT_OGG | MIX_INIT_FLAC | MIX_INIT_MP3 | MIX_INIT_MID);
        }
        if (Sdl() && TryOpenAudio())
            AudioOpen = true;
        else
            AudioFailed = true;
    }
    if (!AudioOpen)
        return "no audio output to try it on: " + SdlError();
    Mix_Music* music = Sdl()->LoadMUS(fileName.c_str());
    if (!music)
        return SdlError();
    Sdl()->FreeMusic(music);
    return {};
}

TMediaPlayer::TMediaPlayer() : FState(std::make_shared<TState>()) {
    FState->Owner = this;
}

TMediaPlayer::~TMediaPlayer() {
    Close();
    std::lock_guard lock(HookLock);
    FState->Owner = nullptr;
    if (Current && *Current == FState) {
        delete Current;
        Current = nullptr;
    }
}

void TMediaPlayer::Open() {
    Close();
    if (!EnsureAudio())
        throw std::runtime_error("No audio device: " + SdlError());
    Mix_Music* music = Sdl()->LoadMUS(FileName.c_str());
    if (!music)
        throw std::runtime_error("Cannot open \"" + FileName + "\": " + SdlError());
    FState->Music = music;
}

bool TMediaPlayer::Play() {
    if (!FState->Music)
        return false;
    HaltCurrent(TMPNotifyValues::nvSuperseded);
    {
        std::lock_guard lock(HookLock);
        if (!Current)
            Current = new std::shared_ptr<TState>;
        *Current = FState;
        FState->Armed = true;
        FState->Halting = false;
    }
    if (Sdl()->PlayMusic(FState->Music, 0) != 0) {
        std::lock_guard lock(HookLock);
        FState->Armed = false;
        return false;
    }
    return true;
}

TMPModes TMediaPlayer::Mode() const {
    if (!FState->Music)
        return TMPModes::mpNotReady;
    bool armed;
    bool ours;
    {
        std::lock_guard lock(HookLock);
        armed = FState->Armed;
        ours = Current && *Current == FState;
    }
    if (ours && armed && Sdl()->PlayingMusic())
        return Sdl()->PausedMusic() ? TMPModes::mpPaused : TMPModes::mpPlaying;
    return TMPModes::mpStopped;
}

void TMediaPlayer::Stop() {
    {
        std::lock_guard lock(HookLock);
        if (!Current || *Current != FState)
            return;
    }
    HaltCurrent(TMPNotifyValues::nvAborted);
}

void TMediaPlayer::Close() {
    Stop();
    if (FState->Music) {
        Sdl()->FreeMusic(FState->Music);
        FState->Music = nullptr;
    }
}

void ShutdownMediaAudio() {
    if (!AudioOpen)
        return;
    Sdl()->HookMusicFinished(nullptr);
    Sdl()->CloseAudio();
    Sdl()->Quit();
    Sdl()->QuitSubSystem(SDL_INIT_AUDIO);
    AudioOpen = false;
}

} // namespace platform
