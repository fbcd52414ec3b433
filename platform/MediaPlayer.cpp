#include "platform/MediaPlayer.h"

#include "platform/MainThread.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <mutex>
#include <stdexcept>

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
    Mix_HaltMusic(); // the hook reports the play on this thread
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
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 2048) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "imagesaver");
    Mix_Init(MIX_INIT_OGG | MIX_INIT_FLAC | MIX_INIT_MP3 | MIX_INIT_MID);
    if (!TryOpenAudio()) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (!TryOpenAudio()) {
            AudioFailed = true;
            return false;
        }
    }
    Mix_HookMusicFinished(MusicFinished);
    AudioOpen = true;
    return true;
}

} // namespace

std::string MusicFileProblem(const std::string& fileName) {
    if (!AudioOpen && !AudioFailed) {
        QuietAlsa();
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        Mix_Init(MIX_INIT_OGG | MIX_INIT_FLAC | MIX_INIT_MP3 | MIX_INIT_MID);
        if (TryOpenAudio())
            AudioOpen = true;
        else
            AudioFailed = true;
    }
    if (!AudioOpen)
        return "no audio output to try it on: " + std::string(SDL_GetError());
    Mix_Music* music = Mix_LoadMUS(fileName.c_str());
    if (!music)
        return Mix_GetError();
    Mix_FreeMusic(music);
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
        throw std::runtime_error("No audio device: " + std::string(SDL_GetError()));
    Mix_Music* music = Mix_LoadMUS(FileName.c_str());
    if (!music)
        throw std::runtime_error("Cannot open \"" + FileName + "\": " + Mix_GetError());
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
    if (Mix_PlayMusic(FState->Music, 0) != 0) {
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
    if (ours && armed && Mix_PlayingMusic())
        return Mix_PausedMusic() ? TMPModes::mpPaused : TMPModes::mpPlaying;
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
        Mix_FreeMusic(FState->Music);
        FState->Music = nullptr;
    }
}

void ShutdownMediaAudio() {
    if (!AudioOpen)
        return;
    Mix_HookMusicFinished(nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    AudioOpen = false;
}

} // namespace platform
