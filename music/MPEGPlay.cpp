/*
 * Wraps the mpegdll library, loaded at run time, in a player object. LoadDecoderLibrary resolves
 * every entry point and calls init. OpenStream opens either a named file or a stream whose reads
 * go through the callbacks below to the player's events. PlayStream calls Play the first time and
 * Restart after that, passing a heap byte that the library sets when playback ends; a poll timer
 * reads the position and that byte. Each library call is followed by Check, which turns LastError
 * into a TMPEGError, and FOpened, FPlaying, FPaused and FPlayedXTimes decide which library call a
 * request becomes.
 */
#include "music/MPEGPlay.h"

#include "base/Trace.h"
#include "mpegdll/mpegdll.h"

#include "platform/ui/Timer.h"
#include "settings/FileHelpers.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace music {

namespace {

// Names are copied into zero-filled buffers of these sizes and refused when their size reaches the
// buffer's, so a terminating zero always fits: a 511-character stream name passes, a 512-character
// one fails with MPEG_ERR_STREAM.
constexpr size_t StreamNameBuffer = 512;
constexpr size_t OutFilenameBuffer = 260;

// Also the text for code 0, so a failure whose LastError reads 0 is reported as a library that is
// not loaded.
constexpr const char* NotLoadedMessage = "MPEG library not loaded";

struct TErrorMessage {
    MpegError Code;
    const char* Text;
};
constexpr TErrorMessage ErrorMessages[] = {
    {MPEG_ERR_NONE, NotLoadedMessage},
    {MPEG_ERR_DECODER, "Internal decoder error"},
    {MPEG_ERR_MODE, "Incorrect mode"},
    {MPEG_ERR_STREAM, "Input stream error"},
    {MPEG_ERR_NONSEEKABLE, "Input stream is non-seekable"},
    {MPEG_ERR_OUTPUT, "Output device failure"},
};

// Pairs a priority with the number the library's SetPriority takes; PlayerPriority reads the table
// by number and SetPlayerPriority by priority.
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

// Both values are in-out: the event sees the library's nonseekable flag and context and may change
// them. If it throws, the context becomes null, but any change it made to the flag before throwing
// is kept.
void MPEGDLL_CALL OpenCallback(void* user, uint8_t* nonseekable, void** context) {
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
        base::TraceSwallowed("music stream open");
        ctx = nullptr;
    }
    *nonseekable = ns ? 1 : 0;
    *context = ctx;
}

void MPEGDLL_CALL CloseCallback(void* user, void* context) {
    TMPEGPlayer* p = Player(user);
    if (!p->OnCloseStream)
        return;
    try {
        p->OnCloseStream(context);
    } catch (...) {
        base::TraceSwallowed("music stream close");
    }
}

// Without an event or on an exception the answer is 0, which makes the library's Restart of a
// nonseekable stream fail with MPEG_ERR_NONSEEKABLE.
void MPEGDLL_CALL RestartCallback(void* user, void* context, uint8_t* res) {
    TMPEGPlayer* p = Player(user);
    bool ok = false;
    if (p->OnRestartStream) {
        try {
            p->OnRestartStream(context, ok);
        } catch (...) {
            base::TraceSwallowed("music stream restart");
            ok = false;
        }
    }
    *res = ok ? 1 : 0;
}

// The count is passed on even when ok is false; the library then treats the whole read as failed,
// whatever the count.
void MPEGDLL_CALL ReadCallback(void* user, void* context, void* buffer, int32_t toRead,
                               int32_t* read, uint8_t* res) {
    TMPEGPlayer* p = Player(user);
    bool ok = false;
    int32_t got = 0;
    if (p->OnReadStream) {
        try {
            p->OnReadStream(context, buffer, toRead, got, ok);
        } catch (...) {
            base::TraceSwallowed("music stream read");
            ok = false;
        }
    }
    *read = got;
    *res = ok ? 1 : 0;
}

// -1 is the failed-seek answer, so a missing event or an exception reads as a stream that cannot
// seek there.
void MPEGDLL_CALL SeekCallback(void* user, void* context, int32_t numbytes, int32_t moveMethod,
                               int32_t* res) {
    TMPEGPlayer* p = Player(user);
    int32_t r = -1;
    if (p->OnSeekStream) {
        try {
            p->OnSeekStream(context, numbytes, moveMethod, r);
        } catch (...) {
            base::TraceSwallowed("music stream seek");
            r = -1;
        }
    }
    *res = r;
}

// -1 makes the library skip setting a file size, since it only uses sizes above zero.
void MPEGDLL_CALL SizeCallback(void* user, void* context, int32_t* res) {
    TMPEGPlayer* p = Player(user);
    int32_t r = -1;
    if (p->OnGetStreamSize) {
        try {
            p->OnGetStreamSize(context, r);
        } catch (...) {
            base::TraceSwallowed("music stream size");
            r = -1;
        }
    }
    *res = r;
}

// Only the low 8 bits count: 1 reads true and 256 reads false.
bool LowByte(int32_t value) {
    return (value & 0xFF) != 0;
}

} // namespace

// Codes missing from the table still get a text, e.g. 9 gives "MPEG library error 9".
std::string MpegErrorMessage(int32_t code) {
    for (const auto& m : ErrorMessages)
        if (m.Code == code)
            return m.Text;
    return "MPEG library error " + std::to_string(code);
}

// One pointer per entry point, typed by the library's own declaration.
struct TMPEGPlayer::TEntryPoints {
// Expands once per name in MPEGDLL_ENTRY_POINTS into a null pointer field of that function's exact
// type.
#define MPEG_ENTRY_POINT(name) decltype(&::name) name = nullptr;
    MPEGDLL_ENTRY_POINTS(MPEG_ENTRY_POINT)
#undef MPEG_ENTRY_POINT
};

// The end byte is on the heap because the library keeps its address for the whole play and may
// outlive this object.
TMPEGPlayer::TMPEGPlayer() : FPlayEnded(new uint8_t(0)) {}

// Frees the poll timer only: the stream is neither stopped nor closed and the library stays
// loaded until the process ends. The end flag stays too while the library may still set it.
TMPEGPlayer::~TMPEGPlayer() {
    if (!FPlaying) {
        delete FPlayEnded;
        return;
    }
    // While a play may still be running, the byte moves into a static list that lives until exit,
    // so a late write from the playback thread still lands in owned memory.
    static std::vector<std::unique_ptr<uint8_t>> kept; // the library's to write until exit
    kept.emplace_back(FPlayEnded);
}

TPlayPriority TMPEGPlayer::PlayerPriority() const {
    for (const auto& p : Priorities)
        if (p.Number == FPriorityValue)
            return p.Priority;
    // Any number not in the table, including a value never set through SetPlayerPriority, reads as
    // Normal.
    return TPlayPriority::Normal;
}

// An unlisted value leaves the number unchanged. The number is sent now if the library is loaded,
// and again at every first PlayStream.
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
    // Zero turns polling off for good here; a later nonzero value does not turn UseTimer back on,
    // and the interval is only applied at load.
    if (value == 0)
        UseTimer = false;
}

void TMPEGPlayer::SetStreamName(const std::string& value) {
    // Closing first makes the next play open the new name instead of replaying the old stream.
    if (FOpened)
        CloseStream();
    FStreamName = value;
}

TOutputDevice TMPEGPlayer::OutputDevice() const {
    return FDeviceCode == MPEG_OUTPUT_PCMFILE ? TOutputDevice::pcmfile : TOutputDevice::wavemapper;
}

void TMPEGPlayer::SetOutputDevice(TOutputDevice value) {
    // The file output is chosen only if OutFilename is already set when this runs; an empty name
    // means sound, even when pcmfile is asked for.
    FDeviceCode = (!OutFilename.empty() && value == TOutputDevice::pcmfile) ? MPEG_OUTPUT_PCMFILE
                                                                            : MPEG_OUTPUT_SOUND;
}

bool TMPEGPlayer::PlayEnded() const {
    // The acquire load pairs with the library's release store of 1.
    return std::atomic_ref<uint8_t>(*FPlayEnded).load(std::memory_order_acquire) != 0;
}

std::string TMPEGPlayer::LibraryFileName() const {
    std::string path = PathToDLL;
    // A separator is added unless the path already ends in one or in ':', e.g. "libs" becomes
    // "libs/" followed by the library name.
    if (!path.empty() && !settings::IsPathDelimiter(path.back()) && path.back() != ':')
        path += '/';
    return path + MpegLibraryName;
}

void TMPEGPlayer::Guard() const {
    if (!Loaded())
        throw TMPEGError(NotLoadedMessage, 0);
}

void TMPEGPlayer::Raise(int32_t code) {
    // The error keeps the code's low byte as its number.
    throw TMPEGError(MpegErrorMessage(code), uint8_t(code & 0xFF));
}

void TMPEGPlayer::Check() {
    int32_t code = FLib->LastError();
    // Only positive codes raise; 0 means the last call succeeded.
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
    // Every name is resolved even after one is missing, and a missing one marks the set incomplete
    // so the library is freed below.
    auto resolve = [&](auto& fn, const char* name) {
        void* sym = platform::GetLibrarySymbol(handle, name);
        if (!sym)
            complete = false;
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(sym);
    };
#define MPEG_RESOLVE(name) resolve(lib->name, #name);
    MPEGDLL_ENTRY_POINTS(MPEG_RESOLVE)
#undef MPEG_RESOLVE
    if (!complete) {
        platform::FreeDynamicLibrary(handle);
        throw TMPEGError(NotLoadedMessage, 0);
    }
    if (!LowByte(lib->init())) {
        // The handle is forgotten but the library stays in the process.
        int32_t code = lib->LastError();
        Raise(code > 0 ? code : MPEG_ERR_NONE);
    }
    FLibraryHandle = handle;
    FLib = std::move(lib);
    // The timer starts disabled; StartPolling turns it on once a play begins.
    FPollTimer = std::make_unique<platform::ui::TTimer>();
    FPollTimer->SetEnabled(false);
    FPollTimer->OnTimer = [this](platform::ui::TTimer* sender) {
        // A timer event has nobody above it to hand a failure to: it falls silent here.
        try {
            TimerTick(sender);
        } catch (...) {
            base::TraceSwallowed("music position poll");
        }
    };
    // An interval of 0 here makes StartPolling skip the timer entirely.
    FPollTimer->SetInterval(UseTimer && FTimerFreq > 0 ? uint32_t(FTimerFreq) : 0);
    FCachedLength = 0;
}

void TMPEGPlayer::OpenStream() {
    Guard();
    if (FOpened)
        CloseStream();
    // Cleared before the library call, so a failed open leaves the player not opened.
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
            Raise(MPEG_ERR_STREAM);
        std::vector<char> name(StreamNameBuffer, '\0');
        std::memcpy(name.data(), FStreamName.data(), FStreamName.size());
        FLib->Open(name.data(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        Check();
    }
    FOpened = true;
    // At 1 the next PlayStream calls Play; each play raises the count, so later plays go through
    // Restart.
    FPlayedXTimes = 1;
    // TimerTick measures positions against this cached length.
    FCachedLength = StreamLength();
    if (AutoPlay)
        PlayStream();
}

void TMPEGPlayer::StartPolling() {
    // The immediate tick reports a first position without waiting one interval.
    if (UseTimer && FPollTimer && FPollTimer->Interval() != 0) {
        FPollTimer->SetEnabled(true);
        TimerTick(FPollTimer.get());
    }
}

void TMPEGPlayer::PlayStream() {
    Guard();
    // Playing while paused resumes the paused play instead of starting a new one.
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
    // Restart reuses the start, end and output the library kept from the last Play, so StartPos,
    // EndPos or an output change made since then is not sent.
    if (FPlayedXTimes > 1) {
        RestartStream();
        return;
    }
    FLib->SetPriority(FPriorityValue);
    Check();
    if (OutFilename.size() >= OutFilenameBuffer)
        Raise(MPEG_ERR_OUTPUT);
    std::vector<char> out(OutFilenameBuffer, '\0');
    std::memcpy(out.data(), OutFilename.data(), OutFilename.size());
    FLib->SetOutputDevice(FDeviceCode, out.data());
    Check();
    // Both the result and LastError are checked; a nonzero result with LastError 0 raises the "not
    // loaded" text.
    int32_t result = FLib->Play(StartPos, EndPos, FPlayEnded);
    int32_t code = FLib->LastError();
    if (code > 0 || result != 0)
        Raise(code > 0 ? code : MPEG_ERR_NONE);
    FPlaying = true;
    ++FPlayedXTimes;
    StartPolling();
}

void TMPEGPlayer::SetPaused(bool value) {
    Guard();
    // With nothing to pause, a pause request raises MPEG_ERR_MODE, while a resume request only
    // clears FPaused.
    if (!FPlaying || PlayEnded()) {
        FPaused = false;
        if (value)
            Raise(MPEG_ERR_MODE);
        return;
    }
    // The library's flag means "resume", so it is the inverse of value.
    FLib->Pause(value ? 0 : 1);
    Check();
    FPaused = value;
}

void TMPEGPlayer::StopStream() {
    // The mode is checked before loading, so a player that is not playing raises MPEG_ERR_MODE
    // even when the library is missing.
    if (!FPlaying || PlayEnded())
        Raise(MPEG_ERR_MODE);
    Guard();
    FLib->Stop();
    Check();
    FPlaying = false;
    FPaused = false;
}

void TMPEGPlayer::RestartStream() {
    Guard();
    if (!FOpened)
        Raise(MPEG_ERR_MODE);
    // Cleared before Restart so that the end of the previous play is not read as the end of the
    // new one.
    std::atomic_ref<uint8_t>(*FPlayEnded).store(0, std::memory_order_release);
    FLib->Restart();
    Check();
    FPlaying = true;
    ++FPlayedXTimes;
    StartPolling();
}

void TMPEGPlayer::CloseStream() {
    Guard();
    // The flags reset before the library call, so the player counts as closed even if Check then
    // raises.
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
    // A position beyond the cached length is reported as 0.
    if (pos > FCachedLength)
        pos = 0;
    if (OnPosUpdate)
        OnPosUpdate(pos, FCachedLength);
    if (PlayEnded()) {
        FPollTimer->SetEnabled(false);
        FPlaying = false;
        // The end byte is cleared only when OnPlayEnd is set; without that event PlayEnded stays
        // true until RestartStream clears it.
        if (OnPlayEnd) {
            std::atomic_ref<uint8_t>(*FPlayEnded).store(0, std::memory_order_release);
            OnPlayEnd(this);
        }
    }
}

} // namespace music
