// The player behind the C entry points: libmpg123 decodes to 16-bit samples, a playback thread
// writes them to libout123 (PulseAudio or ALSA on Linux, the wave mapper on Windows), a PCM
// file, or a silent clock. The entry points are called from one
// thread (the caller's); the playback thread owns the decoder while it runs, so the caller
// touches the decoder only while no playback thread exists.
#include "mpegdll/mpegdll.h"

#include <mpg123.h>
#include <out123.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Where decoded sound goes during one play.
struct Output {
    enum Kind { None, Sound, Silent, File } kind = None;
    out123_handle* ao = nullptr; // Sound, and Silent when a null driver took it
    FILE* file = nullptr;
    bool wav = false;
    uint64_t bytes = 0;
};

struct Player {
    std::mutex lock;
    std::condition_variable wake;

    mpg123_handle* mh = nullptr;
    bool opened = false;
    long rate = 0;
    int channels = 0;
    int64_t lengthFrames = 0;

    // Stream mode.
    bool fromStream = false;
    bool nonseekable = false;
    void* user = nullptr;
    void* context = nullptr;
    MpegCloseStreamFn closeFn = nullptr;
    MpegRestartStreamFn restartFn = nullptr;
    MpegReadStreamFn readFn = nullptr;
    MpegSeekStreamFn seekFn = nullptr;

    int32_t device = MPEG_OUTPUT_SOUND;
    std::string outName;
    int32_t priority = 0;

    // The current play.
    std::thread thread;
    Output out;
    int32_t startMs = 0, endMs = 0;
    uint8_t* ended = nullptr;
    bool stopRequest = false; // under lock
    bool paused = false;      // under lock
    std::atomic<int32_t> mode{MPEG_MODE_NONE};
    std::atomic<int64_t> posFrames{0};
};

#if defined(_WIN32)
void QuietAlsa() {}

// The caller's names are UTF-8; the narrow C library would read them in the ANSI code page.
FILE* OpenForWriting(const std::string& name) {
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), int(name.size()),
                                nullptr, 0);
    if (n <= 0)
        return nullptr;
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), int(name.size()), wide.data(),
                        n);
    return _wfopen(wide.c_str(), L"wb");
}

// The priority numbers are Windows thread priority levels already.
void SetPlaybackPriority(int32_t priority) {
    SetThreadPriority(GetCurrentThread(), priority);
}

// The wave mapper, through libout123's Windows output.
const char* const SoundDrivers = "win32";
#else
// ALSA reports a missing sound card on the terminal of whatever program plays; a player
// library keeps quiet. The handler is the sound library's own, so it is set before the ALSA
// output first loads it.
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

FILE* OpenForWriting(const std::string& name) {
    return std::fopen(name.c_str(), "wb");
}

// Windows thread priority levels as nice values: only lowering is sure to be allowed.
int NiceFor(int32_t priority) {
    if (priority <= -15)
        return 19;
    if (priority < 0)
        return std::min(19, -priority * 5);
    if (priority >= 15)
        return -10;
    return -priority * 2;
}

void SetPlaybackPriority(int32_t priority) {
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), NiceFor(priority));
}

const char* const SoundDrivers = "pulse,alsa";
#endif

Player* ThePlayer = nullptr;
std::atomic<int32_t> Error{0};

int32_t Fail(int32_t code) {
    Error.store(code);
    return code;
}

int64_t MsToFrames(int64_t ms, long rate) {
    return ms * rate / 1000;
}

int32_t FramesToMs(int64_t frames, long rate) {
    if (rate <= 0)
        return 0;
    int64_t ms = frames * 1000 / rate;
    return int32_t(std::min<int64_t>(ms, INT32_MAX));
}

bool EndsWithWav(const std::string& name) {
    if (name.size() < 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext)
        c = char(std::tolower((unsigned char)c));
    return ext == ".wav";
}

void PutLe(uint8_t* p, uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void WriteWavHeader(FILE* f, long rate, int channels, uint64_t dataBytes) {
    uint32_t data = uint32_t(std::min<uint64_t>(dataBytes, 0xFFFFFFFFu - 36));
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    PutLe(h + 4, 36 + data, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe(h + 16, 16, 4);
    PutLe(h + 20, 1, 2); // PCM
    PutLe(h + 22, uint32_t(channels), 2);
    PutLe(h + 24, uint32_t(rate), 4);
    PutLe(h + 28, uint32_t(rate * channels * 2), 4);
    PutLe(h + 32, uint32_t(channels * 2), 2);
    PutLe(h + 34, 16, 2);
    std::memcpy(h + 36, "data", 4);
    PutLe(h + 40, data, 4);
    std::fwrite(h, 1, sizeof h, f);
}

// Stream reader: libmpg123 reads through the caller's callbacks.
ssize_t StreamRead(void* handle, void* buf, size_t count) {
    auto* p = static_cast<Player*>(handle);
    if (!p->readFn)
        return -1;
    int32_t got = 0;
    uint8_t ok = 0;
    int32_t want = int32_t(std::min<size_t>(count, 1 << 30));
    p->readFn(p->user, p->context, buf, want, &got, &ok);
    if (!ok || got < 0 || got > want)
        return -1;
    return got;
}

off_t StreamSeek(void* handle, off_t offset, int whence) {
    auto* p = static_cast<Player*>(handle);
    if (p->nonseekable || !p->seekFn || offset > INT32_MAX || offset < INT32_MIN)
        return -1;
    int32_t method = whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : 0;
    int32_t res = -1;
    p->seekFn(p->user, p->context, int32_t(offset), method, &res);
    return res < 0 ? off_t(-1) : off_t(res);
}

void StreamCleanup(void*) {
    // The caller's close callback runs in Close: the stream is the caller's to end.
}

mpg123_handle* NewDecoder() {
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh)
        return nullptr;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Always 16-bit signed at the stream's own rate and channel count.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return mh;
}

// Reads the stream's format and length after mpg123_open*; false for no MPEG audio.
bool ReadFormat(Player& p) {
    int enc = 0;
    if (mpg123_getformat(p.mh, &p.rate, &p.channels, &enc) != MPG123_OK || p.rate <= 0 ||
        p.channels <= 0)
        return false;
    if (!p.nonseekable)
        mpg123_scan(p.mh);
    off_t len = mpg123_length(p.mh);
    p.lengthFrames = len > 0 ? int64_t(len) : 0;
    return true;
}

void CloseDecoderStream(Player& p) {
    if (p.mh)
        mpg123_close(p.mh);
    if (p.fromStream && p.closeFn)
        p.closeFn(p.user, p.context);
    p.fromStream = false;
    p.closeFn = nullptr;
    p.restartFn = nullptr;
    p.readFn = nullptr;
    p.seekFn = nullptr;
    p.context = nullptr;
    p.opened = false;
    p.lengthFrames = 0;
    p.posFrames = 0;
    p.mode = MPEG_MODE_NONE;
}

bool OpenSound(Player& p, Output& out) {
    // Never the default driver list: with another audio library loaded in the process it can
    // crash. The real servers first, then the null drivers, which a clock then paces.
    const char* drivers[] = {SoundDrivers, "dummy", "test"};
    for (const char* driver : drivers) {
        out123_handle* ao = out123_new();
        if (!ao)
            return false;
        out123_param_int(ao, OUT123_FLAGS, OUT123_QUIET);
        out123_param_float(ao, OUT123_DEVICEBUFFER, 0.5);
        out123_param_string(ao, OUT123_NAME, "imagesaver");
        if (out123_open(ao, driver, nullptr) == OUT123_OK &&
            out123_start(ao, p.rate, p.channels, MPG123_ENC_SIGNED_16) == OUT123_OK) {
            out.ao = ao;
            out.kind = driver == SoundDrivers ? Output::Sound : Output::Silent;
            return true;
        }
        out123_del(ao);
    }
    out.kind = Output::Silent; // no driver at all: the clock alone
    return true;
}

int32_t OpenOutput(Player& p) {
    p.out = Output{};
    if (p.device == MPEG_OUTPUT_PCMFILE) {
        if (p.outName.empty())
            return MPEG_ERR_OUTPUT;
        FILE* f = OpenForWriting(p.outName);
        if (!f)
            return MPEG_ERR_OUTPUT;
        p.out.kind = Output::File;
        p.out.file = f;
        p.out.wav = EndsWithWav(p.outName);
        if (p.out.wav)
            WriteWavHeader(f, p.rate, p.channels, 0);
        return MPEG_ERR_NONE;
    }
    if (p.device != MPEG_OUTPUT_SOUND)
        return MPEG_ERR_OUTPUT;
    return OpenSound(p, p.out) ? MPEG_ERR_NONE : MPEG_ERR_OUTPUT;
}

void CloseOutput(Player& p, bool drain) {
    Output& o = p.out;
    if (o.ao) {
        if (drain && o.kind == Output::Sound)
            out123_drain(o.ao);
        else
            out123_drop(o.ao);
        out123_del(o.ao);
    }
    if (o.file) {
        if (o.wav && std::fseek(o.file, 0, SEEK_SET) == 0)
            WriteWavHeader(o.file, p.rate, p.channels, o.bytes);
        std::fclose(o.file);
    }
    o = Output{};
}

// The playback thread: decode, write, pace, until the end, the end position or a stop.
void PlaybackThread(Player* p) {
    SetPlaybackPriority(p->priority);
    const int frameBytes = 2 * p->channels;
    const int64_t endFrame = p->endMs > 0 ? MsToFrames(p->endMs, p->rate) : INT64_MAX;
    const bool paced = p->out.kind == Output::Silent;
    unsigned char buf[8192];
    Clock::time_point base = Clock::now();
    int64_t baseFrames = p->posFrames;
    bool stopped = false;
    for (;;) {
        {
            std::unique_lock lk(p->lock);
            if (p->paused) {
                if (p->out.ao)
                    out123_pause(p->out.ao);
                p->wake.wait(lk, [&] { return !p->paused || p->stopRequest; });
                if (p->out.ao)
                    out123_continue(p->out.ao);
                base = Clock::now();
                baseFrames = p->posFrames;
            }
            if (p->stopRequest) {
                stopped = true;
                break;
            }
        }
        int64_t pos = p->posFrames;
        if (pos >= endFrame)
            break;
        size_t done = 0;
        int rc = mpg123_read(p->mh, buf, sizeof buf, &done);
        int64_t frames = int64_t(done) / frameBytes;
        frames = std::min(frames, endFrame - pos);
        size_t bytes = size_t(frames * frameBytes);
        if (bytes > 0) {
            if (p->out.kind == Output::File) {
                if (std::fwrite(buf, 1, bytes, p->out.file) != bytes)
                    break; // a full disk ends the play
                p->out.bytes += bytes;
            } else if (p->out.ao) {
                out123_play(p->out.ao, buf, bytes);
            }
            p->posFrames = pos + frames;
            if (paced) {
                auto due = base + std::chrono::microseconds((p->posFrames - baseFrames) * 1000000 /
                                                            p->rate);
                std::unique_lock lk(p->lock);
                if (p->wake.wait_until(lk, due, [&] { return p->stopRequest || p->paused; }) &&
                    p->stopRequest) {
                    stopped = true;
                    break;
                }
            }
        }
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT)
            break; // the end, or a stream that breaks off
    }
    CloseOutput(*p, !stopped);
    if (!stopped) {
        p->mode = MPEG_MODE_ENDED;
        if (p->ended)
            __atomic_store_n(p->ended, uint8_t(1), __ATOMIC_RELEASE);
    }
}

void JoinPlayback(Player& p) {
    if (!p.thread.joinable())
        return;
    {
        std::lock_guard lk(p.lock);
        p.stopRequest = true;
        p.paused = false;
    }
    p.wake.notify_all();
    p.thread.join();
    std::lock_guard lk(p.lock);
    p.stopRequest = false;
}

// Positions the decoder at startMs and starts a playback thread.
int32_t StartPlayback(Player& p) {
    int64_t startFrame = std::max<int64_t>(0, MsToFrames(p.startMs, p.rate));
    if (startFrame > 0 || p.posFrames != 0) {
        if (p.nonseekable && startFrame > 0)
            return MPEG_ERR_NONSEEKABLE;
        if (mpg123_seek(p.mh, off_t(startFrame), SEEK_SET) < 0)
            return p.nonseekable ? MPEG_ERR_NONSEEKABLE : MPEG_ERR_STREAM;
    }
    if (int32_t err = OpenOutput(p))
        return err;
    p.posFrames = startFrame;
    p.paused = false;
    p.stopRequest = false;
    p.mode = MPEG_MODE_PLAYING;
    try {
        p.thread = std::thread(PlaybackThread, &p);
    } catch (...) {
        CloseOutput(p, false);
        p.mode = MPEG_MODE_OPEN;
        return MPEG_ERR_DECODER;
    }
    return MPEG_ERR_NONE;
}

Player* Ready() {
    Error.store(0);
    // A play that came to its end leaves a finished thread behind: it is joined at the next
    // call, which takes no time, so no ended thread outlives the caller's interest.
    if (ThePlayer && ThePlayer->mode == MPEG_MODE_ENDED && ThePlayer->thread.joinable())
        ThePlayer->thread.join();
    return ThePlayer;
}

} // namespace

extern "C" {

int32_t MPEGDLL_CALL init(void) {
    Error.store(0);
    if (ThePlayer)
        return 1;
    QuietAlsa();
    if (mpg123_init() != MPG123_OK) {
        Fail(MPEG_ERR_DECODER);
        return 0;
    }
    auto* p = new (std::nothrow) Player;
    if (!p || !(p->mh = NewDecoder())) {
        delete p;
        Fail(MPEG_ERR_DECODER);
        return 0;
    }
    ThePlayer = p;
    return 1;
}

void MPEGDLL_CALL deinit(void) {
    Player* p = Ready();
    if (!p)
        return;
    JoinPlayback(*p);
    CloseDecoderStream(*p);
    mpg123_delete(p->mh);
    delete p;
    ThePlayer = nullptr;
}

int32_t MPEGDLL_CALL Open(const char* name, int32_t fromStream, MpegOpenStreamFn openFn,
                          MpegCloseStreamFn closeFn, MpegRestartStreamFn restartFn,
                          MpegReadStreamFn readFn, MpegSeekStreamFn seekFn, MpegStreamSizeFn sizeFn,
                          void* user) {
    Player* p = Ready();
    if (!p)
        return Fail(MPEG_ERR_MODE);
    JoinPlayback(*p);
    CloseDecoderStream(*p);
    // A fresh decoder for every stream: no reader or flag of the last one carries over.
    mpg123_delete(p->mh);
    p->mh = NewDecoder();
    if (!p->mh)
        return Fail(MPEG_ERR_DECODER);
    if (fromStream) {
        if (!openFn || !readFn)
            return Fail(MPEG_ERR_STREAM);
        p->fromStream = true;
        p->user = user;
        p->closeFn = closeFn;
        p->restartFn = restartFn;
        p->readFn = readFn;
        p->seekFn = seekFn;
        uint8_t nonseekable = 0;
        openFn(user, &nonseekable, &p->context);
        p->nonseekable = nonseekable != 0 || !seekFn;
        if (p->nonseekable)
            mpg123_param(p->mh, MPG123_ADD_FLAGS, MPG123_NO_PEEK_END, 0.0);
        if (mpg123_replace_reader_handle(p->mh, StreamRead, StreamSeek, StreamCleanup) !=
                MPG123_OK ||
            mpg123_open_handle(p->mh, p) != MPG123_OK) {
            CloseDecoderStream(*p);
            return Fail(MPEG_ERR_STREAM);
        }
        if (sizeFn && !p->nonseekable) {
            int32_t size = -1;
            sizeFn(user, p->context, &size);
            if (size > 0)
                mpg123_set_filesize(p->mh, size);
        }
    } else {
        if (!name || !*name)
            return Fail(MPEG_ERR_STREAM);
        p->nonseekable = false;
        if (mpg123_open(p->mh, name) != MPG123_OK)
            return Fail(MPEG_ERR_STREAM);
    }
    if (!ReadFormat(*p)) {
        CloseDecoderStream(*p);
        return Fail(MPEG_ERR_STREAM);
    }
    p->opened = true;
    p->mode = MPEG_MODE_OPEN;
    return 0;
}

void MPEGDLL_CALL Pause(int32_t resume) {
    Player* p = Ready();
    if (!p || !p->thread.joinable() ||
        (p->mode != MPEG_MODE_PLAYING && p->mode != MPEG_MODE_PAUSED)) {
        Fail(MPEG_ERR_MODE);
        return;
    }
    {
        std::lock_guard lk(p->lock);
        p->paused = resume == 0;
        p->mode = p->paused ? MPEG_MODE_PAUSED : MPEG_MODE_PLAYING;
    }
    p->wake.notify_all();
}

void MPEGDLL_CALL Restart(void) {
    Player* p = Ready();
    if (!p || !p->opened) {
        Fail(MPEG_ERR_MODE);
        return;
    }
    JoinPlayback(*p);
    if (p->fromStream && p->nonseekable) {
        // A stream that cannot seek is started again by its owner and read anew.
        uint8_t ok = 0;
        if (p->restartFn)
            p->restartFn(p->user, p->context, &ok);
        if (!ok) {
            Fail(MPEG_ERR_NONSEEKABLE);
            return;
        }
        mpg123_close(p->mh);
        if (mpg123_open_handle(p->mh, p) != MPG123_OK) {
            Fail(MPEG_ERR_STREAM);
            return;
        }
        p->posFrames = 0;
    }
    if (int32_t err = StartPlayback(*p)) {
        p->mode = MPEG_MODE_OPEN;
        Fail(err);
    }
}

void MPEGDLL_CALL Stop(void) {
    Player* p = Ready();
    if (!p || !p->opened) {
        Fail(MPEG_ERR_MODE);
        return;
    }
    JoinPlayback(*p);
    p->mode = MPEG_MODE_OPEN;
}

void MPEGDLL_CALL SetPriority(int32_t priority) {
    if (Player* p = Ready())
        p->priority = priority;
    else
        Fail(MPEG_ERR_MODE);
}

void MPEGDLL_CALL SetOutputDevice(int32_t device, const char* outFileName) {
    Player* p = Ready();
    if (!p) {
        Fail(MPEG_ERR_MODE);
        return;
    }
    if (device != MPEG_OUTPUT_SOUND && device != MPEG_OUTPUT_PCMFILE) {
        Fail(MPEG_ERR_OUTPUT);
        return;
    }
    p->device = device;
    p->outName = outFileName ? outFileName : "";
}

int32_t MPEGDLL_CALL Play(int32_t startPos, int32_t endPos, uint8_t* ended) {
    Player* p = Ready();
    if (!p || !p->opened || p->thread.joinable())
        return Fail(MPEG_ERR_MODE);
    if (startPos < 0 || endPos < 0 || (endPos > 0 && endPos <= startPos))
        return Fail(MPEG_ERR_MODE);
    p->startMs = startPos;
    p->endMs = endPos;
    p->ended = ended;
    if (int32_t err = StartPlayback(*p)) {
        p->mode = MPEG_MODE_OPEN;
        return Fail(err);
    }
    return 0;
}

void MPEGDLL_CALL Close(void) {
    Player* p = Ready();
    if (!p) {
        Fail(MPEG_ERR_MODE);
        return;
    }
    JoinPlayback(*p);
    CloseDecoderStream(*p);
}

int32_t MPEGDLL_CALL GetFrequency(void) {
    Player* p = Ready();
    return p && p->opened ? int32_t(p->rate) : 0;
}

int32_t MPEGDLL_CALL GetBitrate(void) {
    Player* p = Ready();
    if (!p || !p->opened || p->thread.joinable())
        return 0; // the decoder belongs to the playback thread while it runs
    mpg123_frameinfo info{};
    return mpg123_info(p->mh, &info) == MPG123_OK ? info.bitrate : 0;
}

int32_t MPEGDLL_CALL GetLayer(void) {
    Player* p = Ready();
    if (!p || !p->opened || p->thread.joinable())
        return 0;
    mpg123_frameinfo info{};
    return mpg123_info(p->mh, &info) == MPG123_OK ? info.layer : 0;
}

int32_t MPEGDLL_CALL GetPlayerMode(void) {
    Player* p = Ready();
    return p ? p->mode.load() : MPEG_MODE_NONE;
}

int32_t MPEGDLL_CALL GetCurrentPos(void) {
    Player* p = Ready();
    return p && p->opened ? FramesToMs(p->posFrames, p->rate) : 0;
}

int32_t MPEGDLL_CALL GetLength(void) {
    Player* p = Ready();
    return p && p->opened ? FramesToMs(p->lengthFrames, p->rate) : 0;
}

void MPEGDLL_CALL ResetPlayerMode(void) {
    Player* p = Ready();
    if (p && p->mode == MPEG_MODE_ENDED) {
        JoinPlayback(*p);
        p->mode = MPEG_MODE_OPEN;
    }
}

int32_t MPEGDLL_CALL Seek(int32_t pos) {
    Player* p = Ready();
    if (!p || !p->opened || p->thread.joinable() || pos < 0)
        return Fail(MPEG_ERR_MODE);
    if (p->nonseekable)
        return Fail(MPEG_ERR_NONSEEKABLE);
    if (mpg123_seek(p->mh, off_t(MsToFrames(pos, p->rate)), SEEK_SET) < 0)
        return Fail(MPEG_ERR_STREAM);
    p->posFrames = MsToFrames(pos, p->rate);
    return 0;
}

int32_t MPEGDLL_CALL LastError(void) {
    return Error.load();
}

} // extern "C"
