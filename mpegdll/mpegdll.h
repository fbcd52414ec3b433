#pragma once
/*
 * mpegdll: a small MPEG audio player library with a C interface.
 *
 * One player per process. Open a file (or a stream served by six callbacks), then Play: the
 * sound is decoded and written on a playback thread of the library's own, and the byte whose
 * address Play receives is set to 1 when playback ends (end of stream, end position reached,
 * or a stream that breaks off). The caller polls that byte; it is written with a release store
 * and may be read with an acquire load.
 *
 * Positions and lengths (StartPos, EndPos, GetCurrentPos, GetLength, Seek) are in
 * MILLISECONDS of decoded sound. Play (0, 0) plays the whole stream.
 *
 * Output devices (SetOutputDevice, MpegOutputDevice):
 *   MPEG_OUTPUT_SOUND: the sound system (PulseAudio, then ALSA; the wave mapper on Windows);
 *      where none answers, a silent output paced by the clock, so that positions advance and
 *      the end still comes on time;
 *   MPEG_OUTPUT_PCMFILE: a PCM file, a RIFF WAVE file when the name ends in ".wav" (any
 *      case), otherwise raw 16-bit little-endian interleaved samples at the stream's own rate
 *      and channels.
 * Every output is 16-bit signed at the stream's own rate and channel count.
 *
 * Player modes: see MpegPlayerMode, answered by GetPlayerMode.
 *
 * LastError is the MpegError of the last call that failed, reset to MPEG_ERR_NONE by every
 * call that succeeds.
 *
 * Stream mode (Open with stream flag 1): the callbacks are called on the caller's thread
 * during Open and on the playback thread while playing; each gets the user data first. A seek
 * callback's MoveMethod is 0 from the start, 1 from the current position, 2 from the end, and
 * it answers the new position or -1.
 *
 * On Windows the entry points use the standard calling convention.
 *
 * A caller that loads the library at run time includes this header for the types and looks
 * the entry points up by the names MPEGDLL_ENTRY_POINTS lists.
 */

#include <stdint.h>

// Only the library's own build exports; a caller sees plain declarations.
#if defined(_WIN32)
#define MPEGDLL_CALL __stdcall
#if defined(MPEGDLL_BUILD)
#define MPEGDLL_EXPORT __declspec(dllexport)
#endif
#else
#define MPEGDLL_CALL
#if defined(MPEGDLL_BUILD)
#define MPEGDLL_EXPORT __attribute__((visibility("default")))
#endif
#endif
#ifndef MPEGDLL_EXPORT
#define MPEGDLL_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The codes LastError answers. The numbers are the interface: they never change.
typedef enum MpegError {
    MPEG_ERR_NONE = 0,
    MPEG_ERR_DECODER = 1,     // internal decoder error
    MPEG_ERR_MODE = 2,        // the call does not fit the player's mode
    MPEG_ERR_STREAM = 3,      // input stream error
    MPEG_ERR_NONSEEKABLE = 4, // the input stream cannot seek
    MPEG_ERR_OUTPUT = 5,      // output device failure
} MpegError;

// The devices SetOutputDevice takes; other numbers fail with MPEG_ERR_OUTPUT.
typedef enum MpegOutputDevice {
    MPEG_OUTPUT_SOUND = 0,
    MPEG_OUTPUT_PCMFILE = 2,
} MpegOutputDevice;

typedef enum MpegPlayerMode {
    MPEG_MODE_NONE = 0, // nothing open
    MPEG_MODE_OPEN = 1, // open and stopped
    MPEG_MODE_PAUSED = 2,
    MPEG_MODE_PLAYING = 3,
    MPEG_MODE_ENDED = 4,
} MpegPlayerMode;

typedef void(MPEGDLL_CALL* MpegOpenStreamFn)(void* user, uint8_t* nonseekable, void** context);
typedef void(MPEGDLL_CALL* MpegCloseStreamFn)(void* user, void* context);
typedef void(MPEGDLL_CALL* MpegRestartStreamFn)(void* user, void* context, uint8_t* res);
typedef void(MPEGDLL_CALL* MpegReadStreamFn)(void* user, void* context, void* buffer,
                                             int32_t toRead, int32_t* read, uint8_t* res);
typedef void(MPEGDLL_CALL* MpegSeekStreamFn)(void* user, void* context, int32_t numBytes,
                                             int32_t moveMethod, int32_t* res);
typedef void(MPEGDLL_CALL* MpegStreamSizeFn)(void* user, void* context, int32_t* res);

MPEGDLL_EXPORT int32_t MPEGDLL_CALL init(void);
MPEGDLL_EXPORT void MPEGDLL_CALL deinit(void);
MPEGDLL_EXPORT int32_t MPEGDLL_CALL Open(const char* name, int32_t fromStream,
                                         MpegOpenStreamFn openFn, MpegCloseStreamFn closeFn,
                                         MpegRestartStreamFn restartFn, MpegReadStreamFn readFn,
                                         MpegSeekStreamFn seekFn, MpegStreamSizeFn sizeFn,
                                         void* user);
MPEGDLL_EXPORT void MPEGDLL_CALL Pause(int32_t resume);
MPEGDLL_EXPORT void MPEGDLL_CALL Restart(void);
MPEGDLL_EXPORT void MPEGDLL_CALL Stop(void);
MPEGDLL_EXPORT void MPEGDLL_CALL SetPriority(int32_t priority);
MPEGDLL_EXPORT void MPEGDLL_CALL SetOutputDevice(int32_t device, const char* outFileName);
MPEGDLL_EXPORT int32_t MPEGDLL_CALL Play(int32_t startPos, int32_t endPos, uint8_t* ended);
MPEGDLL_EXPORT void MPEGDLL_CALL Close(void);
MPEGDLL_EXPORT int32_t MPEGDLL_CALL GetFrequency(void);
MPEGDLL_EXPORT int32_t MPEGDLL_CALL GetBitrate(void);
MPEGDLL_EXPORT int32_t MPEGDLL_CALL GetLayer(void);
MPEGDLL_EXPORT int32_t MPEGDLL_CALL GetPlayerMode(void);
MPEGDLL_EXPORT int32_t MPEGDLL_CALL GetCurrentPos(void);
MPEGDLL_EXPORT int32_t MPEGDLL_CALL GetLength(void);
MPEGDLL_EXPORT void MPEGDLL_CALL ResetPlayerMode(void);
MPEGDLL_EXPORT int32_t MPEGDLL_CALL Seek(int32_t pos);
MPEGDLL_EXPORT int32_t MPEGDLL_CALL LastError(void);

// Every entry point above by name, X(name) once each, for a caller that looks them up at run
// time: the declarations give each one's type.
#define MPEGDLL_ENTRY_POINTS(X)                                                                    \
    X(init)                                                                                        \
    X(deinit)                                                                                      \
    X(Open)                                                                                        \
    X(Pause)                                                                                       \
    X(Restart)                                                                                     \
    X(Stop)                                                                                        \
    X(SetPriority)                                                                                 \
    X(SetOutputDevice)                                                                             \
    X(Play)                                                                                        \
    X(Close)                                                                                       \
    X(GetFrequency)                                                                                \
    X(GetBitrate)                                                                                  \
    X(GetLayer)                                                                                    \
    X(GetPlayerMode)                                                                               \
    X(GetCurrentPos)                                                                               \
    X(GetLength)                                                                                   \
    X(ResetPlayerMode)                                                                             \
    X(Seek)                                                                                        \
    X(LastError)

#ifdef __cplusplus
}
#endif
