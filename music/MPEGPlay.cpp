#include "music/MPEGPlay.h"

#include "platform/ui/Timer.h"
#include "settings/FileHelpers.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace music {

namespace {

// The library's calling convention is the platform's standard one.
#define MPEG_CALL PLATFORM_STDCALL

using TOpenCb = void(MPEG_CALL*)(void*, uint8_t*, void**);
using TCloseCb = void(MPEG_CALL*)(void*, void*);
using TRestartCb = void(MPEG_CALL*)(void*, void*, uint8_t*);
using TReadCb = void(MPEG_CALL*)(void*, void*, void*, int32_t, int32_t*, uint8_t*);
using TSeekCb = void(MPEG_CALL*)(void*, void*, int32_t, int32_t, int32_t*);
using TSizeCb = void(MPEG_CALL*)(void*, void*, int32_t*);

constexpr size_t StreamNameBuffer = 512;
constexpr size_t OutFilenameBuffer = 260;

const char* const Messages[] = {
    "MPEG library not loaded", "Internal decoder error",       "Incorrect mode",
    "Input stream error",      "Input stream is non-seekable", "Output device failure",
};

struct TPriorityNumber {
    TPlayPriority Priority;
    int32_t Number;
};
constexpr TPriorityNumber Priorities[] = {
    {TPlayPriority::Idle, -15},        {TPlayPriority::Lowest, -2},
    {TPlayPriority::BelowNormal, -1},  {TPlayPriority::Normal, 0},
    {TPlayPriority::AboveNormal, 1},   {TPlayPriority::Highest, 2},
    {TPlayPriority::TimeCritical, 15},
};

// The stream callbacks the library receives: each forwards to the player's event. An
// exception never crosses into the library; it reads as a failed call.
TMPEGPlayer* Player(void* user) {
    return static_cast<TMPEGPlayer*>(user);
}

void MPEG_CALL OpenCallback(void* user, uint8_t* nonseekable, void** context) {
    TMPEGPlayer* p = Player(user);
    if (!p->OnOpenStream) {
        *context = nullptr;
        return;
    }
    bool ns = *nonseekable != 0;
    void* ctx = *context;
    try {
        p->OnOpenStream(ns, ctx);
    } catch (...) {
        ctx = nullptr;
    }
    *nonseekable = ns ? 1 : 0;
    *context = ctx;
}

void MPEG_CALL CloseCallback(void* user, void* context) {
    TMPEGPlayer* p = Player(user);
    if (!p->OnCloseStream)
        return;
    try {
        p->OnCloseStream(context);
    } catch (...) {
    }
}

void MPEG_CALL RestartCallback(void* user, void* context, uint8_t* res) {
    TMPEGPlayer* p = Player(user);
    bool ok = false;
    if (p->OnRestartStream) {
        try {
            p->OnRestartStream(context, ok);
        } catch (...) {
            ok = false;
        }
    }
    *res = ok ? 1 : 0;
}

void MPEG_CALL ReadCallback(void* user, void* context, void* buffer, int32_t toRead, int32_t* read,
                            uint8_t* res) {
    TMPEGPlayer* p = Player(user);
    bool ok = false;
    int32_t got = 0;
    if (p->OnReadStream) {
        try {
            p->OnReadStream(context, buffer, toRead, got, ok);
        } catch (...) {
            ok = false;
        }
    }
    *read = got;
    *res = ok ? 1 : 0;
}

void MPEG_CALL SeekCallback(void* user, void* context, int32_t numbytes, int32_t moveMethod,
                            int32_t* res) {
    TMPEGPlayer* p = Player(user);
    int32_t r = -1;
    if (p->OnSeekStream) {
        try {
            p->OnSeekStream(context, numbytes, moveMethod, r);
        } catch (...) {
            r = -1;
        }
    }
    *res = r;
}

void MPEG_CALL SizeCallback(void* user, void* context, int32_t* res) {
    TMPEGPlayer* p = Player(user);
    int32_t r = -1;
    if (p->OnGetStreamSize) {
        try {
            p->OnGetStreamSize(context, r);
        } catch (...) {
            r = -1;
        }
    }
    *res = r;
}

bool LowByte(int32_t value) {
    return (value & 0xFF) != 0;
}

} // namespace

std::string MpegErrorMessage(int32_t code) {
    if (code >= 0 && code <= 5)
        return Messages[code];
    return "MPEG library error " + std::to_string(code);
}

struct TMPEGPlayer::TEntryPoints {
    int32_t(MPEG_CALL* init)();
    void(MPEG_CALL* deinit)();
    int32_t(MPEG_CALL* Open)(const char*, int32_t, TOpenCb, TCloseCb, TRestartCb, TReadCb, TSeekCb,
                             TSizeCb, void*);
    void(MPEG_CALL* Pause)(int32_t);
    void(MPEG_CALL* Restart)();
    void(MPEG_CALL* Stop)();
    void(MPEG_CALL* SetPriority)(int32_t);
    void(MPEG_CALL* SetOutputDevice)(int32_t, const char*);
    int32_t(MPEG_CALL* Play)(int32_t, int32_t, uint8_t*);
    void(MPEG_CALL* Close)();
    int32_t(MPEG_CALL* GetFrequency)();
    int32_t(MPEG_CALL* GetBitrate)();
    int32_t(MPEG_CALL* GetLayer)();
    int32_t(MPEG_CALL* GetPlayerMode)();
    int32_t(MPEG_CALL* GetCurrentPos)();
    int32_t(MPEG_CALL* GetLength)();
    void(MPEG_CALL* ResetPlayerMode)();
    int32_t(MPEG_CALL* Seek)(int32_t);
    int32_t(MPEG_CALL* LastError)();
};

TMPEGPlayer::TMPEGPlayer() : FPlayEnded(new uint8_t(0)) {}

// Frees the poll timer only: the stream is neither stopped nor closed and the library stays
// loaded until the process ends. The end flag stays too while the library may still set it.
TMPEGPlayer::~TMPEGPlayer() {
    if (!FPlaying) {
        delete FPlayEnded;
        return;
    }
    static std::vector<std::unique_ptr<uint8_t>> kept; // the library's to write until exit
    kept.emplace_back(FPlayEnded);
}

TPlayPriority TMPEGPlayer::PlayerPriority() const {
    for (const auto& p : Priorities)
        if (p.Number == FPriorityValue)
            return p.Priority;
    return TPlayPriority::Normal;
}

void TMPEGPlayer::SetPlayerPriority(TPlayPriority value) {
    for (const auto& p : Priorities)
        if (p.Priority == value)
            FPriorityValue = p.Number;
    if (Loaded()) {
        FLib->SetPriority(FPriorityValue);
        Check();
    }
}

void TMPEGPlayer::SetTimerFreq(int32_t value) {
    FTimerFreq = value;
    if (value == 0)
        UseTimer = false;
}

void TMPEGPlayer::SetStreamName(const std::string& value) {
    if (FOpened)
        CloseStream();
    FStreamName = value;
}

TOutputDevice TMPEGPlayer::OutputDevice() const {
    return FDeviceCode != 0 ? TOutputDevice::pcmfile : TOutputDevice::wavemapper;
}

void TMPEGPlayer::SetOutputDevice(TOutputDevice value) {
    FDeviceCode = (!OutFilename.empty() && value == TOutputDevice::pcmfile) ? 2 : 0;
}

bool TMPEGPlayer::PlayEnded() const {
    return std::atomic_ref<uint8_t>(*FPlayEnded).load(std::memory_order_acquire) != 0;
}

std::string TMPEGPlayer::LibraryFileName() const {
    std::string path = PathToDLL;
    if (!path.empty() && !settings::IsPathDelimiter(path.back()) && path.back() != ':')
        path += '/';
    return path + MpegLibraryName;
}

void TMPEGPlayer::Guard() const {
    if (!Loaded())
        throw TMPEGError(Messages[0], 0);
}

void TMPEGPlayer::Raise(int32_t code) {
    throw TMPEGError(MpegErrorMessage(code), uint8_t(code & 0xFF));
}

void TMPEGPlayer::Check() {
    int32_t code = FLib->LastError();
    if (code > 0)
        Raise(code);
}

void TMPEGPlayer::LoadDecoderLibrary() {
    if (Loaded())
        return; // one load for the component's life
    platform::TLibraryHandle handle = platform::LoadDynamicLibrary(LibraryFileName());
    if (!handle)
        throw TMPEGError("Can't load MPEG library", 0);
    auto lib = std::make_unique<TEntryPoints>();
    bool complete = true;
    auto resolve = [&](auto& fn, const char* name) {
        void* sym = platform::GetLibrarySymbol(handle, name);
        if (!sym)
            complete = false;
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(sym);
    };
    resolve(lib->init, "init");
    resolve(lib->deinit, "deinit");
    resolve(lib->Open, "Open");
    resolve(lib->Pause, "Pause");
    resolve(lib->Restart, "Restart");
    resolve(lib->Stop, "Stop");
    resolve(lib->SetPriority, "SetPriority");
    resolve(lib->SetOutputDevice, "SetOutputDevice");
    resolve(lib->Play, "Play");
    resolve(lib->Close, "Close");
    resolve(lib->GetFrequency, "GetFrequency");
    resolve(lib->GetBitrate, "GetBitrate");
    resolve(lib->GetLayer, "GetLayer");
    resolve(lib->GetPlayerMode, "GetPlayerMode");
    resolve(lib->GetCurrentPos, "GetCurrentPos");
    resolve(lib->GetLength, "GetLength");
    resolve(lib->ResetPlayerMode, "ResetPlayerMode");
    resolve(lib->Seek, "Seek");
    resolve(lib->LastError, "LastError");
    if (!complete) {
        platform::FreeDynamicLibrary(handle);
        throw TMPEGError(Messages[0], 0);
    }
    if (!LowByte(lib->init())) {
        // The handle is forgotten but the library stays in the process.
        int32_t code = lib->LastError();
        Raise(code > 0 ? code : 0);
    }
    FLibraryHandle = handle;
    FLib = std::move(lib);
    FPollTimer = std::make_unique<platform::ui::TTimer>();
    FPollTimer->SetEnabled(false);
    FPollTimer->OnTimer = [this](platform::ui::TTimer* sender) {
        // A timer event has nobody above it to hand a failure to: it falls silent here.
        try {
            TimerTick(sender);
        } catch (...) {
        }
    };
    FPollTimer->SetInterval(UseTimer && FTimerFreq > 0 ? uint32_t(FTimerFreq) : 0);
    FCachedLength = 0;
}

void TMPEGPlayer::OpenStream() {
    Guard();
    if (FOpened)
        CloseStream();
    FOpened = false;
    if (FromStream) {
        FLib->Open(nullptr, 1, OpenCallback, CloseCallback, RestartCallback, ReadCallback,
                   SeekCallback, SizeCallback, this);
        Check();
    } else {
        if (FStreamName.empty())
            throw TMPEGError("Can't play non-specified stream", 254);
        // A name that does not fit the library's buffer is refused, never cut to another.
        if (FStreamName.size() >= StreamNameBuffer)
            Raise(3);
        std::vector<char> name(StreamNameBuffer, '\0');
        std::memcpy(name.data(), FStreamName.data(), FStreamName.size());
        FLib->Open(name.data(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        Check();
    }
    FOpened = true;
    FPlayedXTimes = 1;
    FCachedLength = StreamLength();
    if (AutoPlay)
        PlayStream();
}

void TMPEGPlayer::StartPolling() {
    if (UseTimer && FPollTimer && FPollTimer->Interval() != 0) {
        FPollTimer->SetEnabled(true);
        TimerTick(FPollTimer.get());
    }
}

void TMPEGPlayer::PlayStream() {
    Guard();
    if (FPaused) {
        SetPaused(false);
        return;
    }
    if (FPlaying)
        return;
    if (!FOpened)
        OpenStream();
    if (!FOpened)
        return;
    if (FPlayedXTimes > 1) {
        RestartStream();
        return;
    }
    FLib->SetPriority(FPriorityValue);
    Check();
    if (OutFilename.size() >= OutFilenameBuffer)
        Raise(5);
    std::vector<char> out(OutFilenameBuffer, '\0');
    std::memcpy(out.data(), OutFilename.data(), OutFilename.size());
    FLib->SetOutputDevice(FDeviceCode, out.data());
    Check();
    int32_t result = FLib->Play(StartPos, EndPos, FPlayEnded);
    int32_t code = FLib->LastError();
    if (code > 0 || result != 0)
        Raise(code > 0 ? code : 0);
    FPlaying = true;
    ++FPlayedXTimes;
    StartPolling();
}

void TMPEGPlayer::SetPaused(bool value) {
    Guard();
    if (!FPlaying || PlayEnded()) {
        FPaused = false;
        if (value)
            Raise(2);
        return;
    }
    FLib->Pause(value ? 0 : 1);
    Check();
    FPaused = value;
}

void TMPEGPlayer::StopStream() {
    if (!FPlaying || PlayEnded())
        Raise(2);
    Guard();
    FLib->Stop();
    Check();
    FPlaying = false;
    FPaused = false;
}

void TMPEGPlayer::RestartStream() {
    Guard();
    if (!FOpened)
        Raise(2);
    std::atomic_ref<uint8_t>(*FPlayEnded).store(0, std::memory_order_release);
    FLib->Restart();
    Check();
    FPlaying = true;
    ++FPlayedXTimes;
    StartPolling();
}

void TMPEGPlayer::CloseStream() {
    Guard();
    FOpened = false;
    FPaused = false;
    FPlaying = false;
    FPlayedXTimes = 0;
    FLib->Close();
    Check();
}

int32_t TMPEGPlayer::PlayerMode() {
    Guard();
    int32_t v = FLib->GetPlayerMode();
    Check();
    return v;
}

int32_t TMPEGPlayer::CurrentPosition() {
    Guard();
    int32_t v = FLib->GetCurrentPos();
    Check();
    return v;
}

int32_t TMPEGPlayer::StreamLength() {
    Guard();
    int32_t v = FLib->GetLength();
    Check();
    return v;
}

void TMPEGPlayer::TimerTick(void* /*Sender*/) {
    if (!FOpened || !FPlaying) {
        if (FPollTimer)
            FPollTimer->SetEnabled(false);
        return;
    }
    int32_t pos = CurrentPosition();
    if (pos > FCachedLength)
        pos = 0;
    if (OnPosUpdate)
        OnPosUpdate(pos, FCachedLength);
    if (PlayEnded()) {
        FPollTimer->SetEnabled(false);
        FPlaying = false;
        if (OnPlayEnd) {
            std::atomic_ref<uint8_t>(*FPlayEnded).store(0, std::memory_order_release);
            OnPlayEnd(this);
        }
    }
}

} // namespace music
