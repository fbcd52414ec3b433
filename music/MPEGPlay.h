#pragma once
// TMPEGPlayer: plays MPEG audio through the decoder library "mpegdll.dll", loaded at run time
// and driven through its nineteen named entry points. It keeps a small state (loaded, open,
// playing, paused), polls the library on a main-thread timer to report the position and to
// notice the end, and turns every failure the library reports into a TMPEGError.
//
// Everything runs on the main thread, except the stream events (FromStream), which the library
// calls while it reads: during OpenStream on the caller's thread, during playback on the
// library's own playback thread.

#include "platform/DynamicLibrary.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform::ui {
class TTimer;
}

namespace music {

class TMPEGError : public std::runtime_error {
public:
    TMPEGError(const std::string& message, uint8_t errorCode)
        : std::runtime_error(message), ErrorCode(errorCode) {}
    uint8_t ErrorCode;
};

enum class TPlayPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };
enum class TOutputDevice { wavemapper, pcmfile };

class TMPEGPlayer;

using TPosUpdateEvent = std::function<void(int32_t Pos, int32_t Len)>;
using TNotifyEvent = std::function<void(TMPEGPlayer* Sender)>;
using TOpenStreamEvent = std::function<void(bool& Nonseekable, void*& Context)>;
using TCloseStreamEvent = std::function<void(void* Context)>;
using TRestartStreamEvent = std::function<void(void* Context, bool& res)>;
using TGetStreamSizeEvent = std::function<void(void* Context, int32_t& res)>;
using TSeekStreamEvent =
    std::function<void(void* Context, int32_t numbytes, int32_t MoveMethod, int32_t& res)>;
using TReadStreamEvent =
    std::function<void(void* Context, void* read_buffer, int32_t nNumberOfBytesToRead,
                       int32_t& nNumberOfBytesRead, bool& res)>;

// The library's file name as the component knows it on every platform.
inline constexpr const char* MpegLibraryName = "mpegdll.dll";

// The message for a library error code; codes outside the table get a text of their own.
std::string MpegErrorMessage(int32_t code);

class TMPEGPlayer {
public:
    TMPEGPlayer();
    virtual ~TMPEGPlayer();
    TMPEGPlayer(const TMPEGPlayer&) = delete;
    TMPEGPlayer& operator=(const TMPEGPlayer&) = delete;

    // Properties without side effects.
    bool Seekable = false; // stored only
    bool FromStream = false;
    bool UseTimer = false;
    bool AutoPlay = false;
    std::string OutFilename;
    std::string PathToDLL;
    int32_t StartPos = 0, EndPos = 0;

    TPlayPriority PlayerPriority() const;
    void SetPlayerPriority(TPlayPriority value);
    int32_t TimerFreq() const { return FTimerFreq; }
    void SetTimerFreq(int32_t value);
    const std::string& StreamName() const { return FStreamName; }
    void SetStreamName(const std::string& value);
    TOutputDevice OutputDevice() const;
    void SetOutputDevice(TOutputDevice value);
    int32_t PlayedXTimes() const { return FPlayedXTimes; }

    TPosUpdateEvent OnPosUpdate;
    TNotifyEvent OnPlayEnd;
    TOpenStreamEvent OnOpenStream;
    TCloseStreamEvent OnCloseStream;
    TRestartStreamEvent OnRestartStream;
    TGetStreamSizeEvent OnGetStreamSize;
    TSeekStreamEvent OnSeekStream;
    TReadStreamEvent OnReadStream;

    void LoadDecoderLibrary();
    void OpenStream();
    void PlayStream();
    void SetPaused(bool value);
    void StopStream();
    void RestartStream();
    void CloseStream();
    int32_t PlayerMode();
    int32_t CurrentPosition();
    int32_t StreamLength();

    // The poll timer's handler.
    virtual void TimerTick(void* Sender);

    // The state, for those who watch the component.
    bool Loaded() const { return FLibraryHandle != nullptr; }
    bool Opened() const { return FOpened; }
    bool Playing() const { return FPlaying; }
    bool Paused() const { return FPaused; }
    bool PlayEnded() const;
    int32_t DeviceCode() const { return FDeviceCode; }
    int32_t PriorityValue() const { return FPriorityValue; }
    int32_t CachedLength() const { return FCachedLength; }
    platform::ui::TTimer* PollTimer() const { return FPollTimer.get(); }
    // The library path LoadDecoderLibrary loads, from PathToDLL.
    std::string LibraryFileName() const;

private:
    struct TEntryPoints;
    void Guard() const;
    void Check();
    [[noreturn]] void Raise(int32_t code);
    void StartPolling();

    platform::TLibraryHandle FLibraryHandle = nullptr;
    std::unique_ptr<TEntryPoints> FLib;
    std::unique_ptr<platform::ui::TTimer> FPollTimer;
    std::string FStreamName;
    int32_t FTimerFreq = 0;
    int32_t FDeviceCode = 0;
    int32_t FPriorityValue = 0;
    int32_t FPlayedXTimes = 0;
    int32_t FCachedLength = 0;
    bool FOpened = false, FPlaying = false, FPaused = false;
    // Written by the library's playback thread, read here: one byte, atomic on both sides. It
    // lives apart from the component, so that a play still running when the component goes
    // (destruction neither stops nor closes the stream) never writes into freed memory.
    uint8_t* FPlayEnded;
};

} // namespace music
