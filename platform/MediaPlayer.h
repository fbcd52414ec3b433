#pragma once
// TMediaPlayer: plays one sound file by name (WAV, Ogg Vorbis, FLAC, MIDI, MP3, ...) in the
// manner of a media control interface player: open, play with a completion event, mode, stop,
// close. OnNotify fires exactly once for every play that started, on the main thread (through
// the main-thread queue), whether the play finished or was cut short by Stop or Close.
//
// Where no sound system answers, the sound goes to a silent output that keeps real time, so
// the completion still comes when the file would have ended.

#include "base/Trace.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

enum class TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };
enum class TMPNotifyValues { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

class TMediaPlayer {
public:
    TMediaPlayer();
    // Closes an open device.
    ~TMediaPlayer();
    TMediaPlayer(const TMediaPlayer&) = delete;
    TMediaPlayer& operator=(const TMediaPlayer&) = delete;

    std::string FileName;
    // Closes a device left open, then opens FileName; throws std::runtime_error on failure.
    void Open();
    // Plays from the start with completion notification; false when it could not start.
    bool Play();
    TMPModes Mode() const;
    void Stop();
    void Close();

    std::function<void(TMediaPlayer* Sender)> OnNotify;
    // The kind of the completion being reported.
    TMPNotifyValues NotifyValue = TMPNotifyValues::nvSuccessful;

    // Reports a completion (on the main thread): sets NotifyValue and calls OnNotify, whose
    // exceptions end here, since a completion handler has nobody above it to report to.
    void ReportNotify(TMPNotifyValues value) {
        NotifyValue = value;
        if (OnNotify) {
            try {
                OnNotify(this);
            } catch (...) {
                base::TraceSwallowed("media player notification");
            }
        }
    }

    // The state a play shares with the mixer's completion hook.
    struct TState;

private:
    std::shared_ptr<TState> FState;
};

// Closes the process's audio device, if one was opened (at program exit).
void ShutdownMediaAudio();

// Why the player would not open fileName, in the mixer's words; empty when it would. Needs no
// sound system: when no device is open yet, the mixer is opened on a silent output, which stays
// open, so it is meant for a process that plays nothing afterwards (a check of a saver).
std::string MusicFileProblem(const std::string& fileName);

} // namespace platform
