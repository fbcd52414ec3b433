/*
 * Keeps the process-wide play list and plays its files one after another. SetMusicList copies the
 * list and resets the position, SelectNextMusic moves CurrentIndex on in order or at random, and
 * PlayMusicFile sends the chosen file to the MPEG player or the media player by its extension.
 * Each player is created on first use, and its end event (MPEGPlayEnd, MediaPlayerNotify) calls
 * PlayMusicFile with an empty name, which chains to the next file. Player failures are traced and
 * swallowed, and StopMusic and FreeMusicPlayers clear CurrentFile.
 */
#include "music/MusicSet.h"

#include "base/Trace.h"
#include "mpegdll/mpegdll.h"
#include "platform/Random.h"
#include "settings/FileHelpers.h"
#include "settings/SaverSetting.h"

#include <algorithm>
#include <cctype>

namespace music {

TMyMusicSet MusicSet;
std::unique_ptr<TMPEGPlayer> MPEGPlayer;
std::unique_ptr<platform::TMediaPlayer> MediaPlayer;
std::string DecoderLibraryFolder;

namespace {

// The extension of the last path part, with its dot, in upper case.
std::string UpperExtension(const std::string& path) {
    std::string name = settings::ExtractFileName(path);
    // Only the file name is searched, so a dot in a folder name never counts: "a.b.mp3" gives
    // ".mp3", then ".MP3"; "track" gives an empty string.
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return ext;
}

} // namespace

void SetMusicList(const std::vector<std::string>& list, bool randomOrder, bool loopList) {
    if (!MusicSet.Files)
        MusicSet.Files = std::make_unique<std::vector<std::string>>();
    *MusicSet.Files = list;
    MusicSet.RandomOrder = randomOrder;
    MusicSet.LoopList = loopList;
    platform::Randomize();
    MusicSet.CurrentFile.clear();
    // Both -1: in list order the next pick is index 0, and at random the first pick raises
    // RandomPlays to 0.
    MusicSet.CurrentIndex = -1;
    MusicSet.RandomPlays = -1;
}

void ClearMusicList() {
    if (MusicSet.Files)
        MusicSet.Files->clear();
    MusicSet.CurrentFile.clear();
    MusicSet.CurrentIndex = -1;
    MusicSet.RandomPlays = -1;
}

void SelectNextMusic() {
    TMyMusicSet& m = MusicSet;
    m.CurrentFile.clear();
    if (!m.Files || m.Files->empty())
        return;
    const int32_t count = int32_t(m.Files->size());
    if (m.RandomOrder) {
        // RandomPlays counts picks, and each pick is independent, so files may repeat. With count
        // 3 and no looping, picks 0 to 2 choose a file, and the fourth makes RandomPlays 3 and the
        // index -1, so the music stops.
        ++m.RandomPlays;
        if (m.LoopList || m.RandomPlays < count)
            m.CurrentIndex = platform::Random(count);
        else
            m.CurrentIndex = -1;
    } else if (m.CurrentIndex == -1) {
        m.CurrentIndex = 0;
    } else {
        ++m.CurrentIndex;
        // With count 3, index 2 becomes 3: looping goes back to 0, otherwise -1 ends the list.
        if (m.CurrentIndex >= count)
            m.CurrentIndex = m.LoopList ? 0 : -1;
    }
    if (m.CurrentIndex == -1) {
        m.CurrentFile.clear();
        // Resetting RandomPlays lets a later call start a fresh random round.
        m.RandomPlays = -1;
    } else {
        m.CurrentFile = (*m.Files)[size_t(m.CurrentIndex)];
    }
}

void PlayMusicFile(const std::string& fileName) {
    if (!fileName.empty()) {
        // Clearing the list makes this file play alone: its end event finds an empty list and
        // selects nothing.
        MusicSet.CurrentFile = fileName;
        if (MusicSet.Files)
            MusicSet.Files->clear();
    } else {
        SelectNextMusic();
    }
    // A name from a settings file made on Windows may carry "\" separators.
    const std::string file = settings::ToNativePath(MusicSet.CurrentFile);
    // A missing file starts no player, so no end event follows and the chain of files ends here.
    if (!settings::FileExists(file)) {
        base::Trace("music", file + ": no such file; the music stops");
        return;
    }
    try {
        if (UpperExtension(file) == ".MP3" && !settings::UseMediaPlayerForMp3)
            PlayMPEGFile(file);
        else
            PlayMCIFile(file);
    } catch (...) {
        base::TraceSwallowed("music " + file);
    }
}

void CreateMPEGPlayer() {
    MPEGPlayer = std::make_unique<TMPEGPlayer>();
    TMPEGPlayer& p = *MPEGPlayer;
    p.Seekable = false;
    p.FromStream = false;
    p.SetPlayerPriority(TPlayPriority::Normal);
    p.UseTimer = true;
    p.SetTimerFreq(1000);
    p.AutoPlay = false;
    p.SetOutputDevice(TOutputDevice::wavemapper);
    p.StartPos = 0;
    p.EndPos = 0;
    p.PathToDLL = DecoderLibraryFolder;
    p.OnPlayEnd = MPEGPlayEnd;
}

void PlayMPEGFile(const std::string& f) {
    try {
        if (!MPEGPlayer) {
            CreateMPEGPlayer();
            // A failed load is not tried again: every later MP3 fails at once.
            MPEGPlayer->LoadDecoderLibrary();
        }
        MPEGPlayer->SetStreamName(f);
        MPEGPlayer->OpenStream();
        MPEGPlayer->PlayStream();
    } catch (...) {
        base::TraceSwallowed("music " + f);
    }
}

void StopMPEG() {
    if (!MPEGPlayer)
        return;
    try {
        // Only a stream the library reports as playing is stopped and closed; in any other mode it
        // is left as it is.
        if (MPEGPlayer->PlayerMode() == MPEG_MODE_PLAYING) {
            MPEGPlayer->StopStream();
            MPEGPlayer->CloseStream();
        }
    } catch (...) {
        base::TraceSwallowed("MPEG music stop");
    }
}

void CreateMediaPlayer() {
    MediaPlayer = std::make_unique<platform::TMediaPlayer>();
    MediaPlayer->OnNotify = MediaPlayerNotify;
}

void PlayMCIFile(const std::string& f) {
    try {
        if (!MediaPlayer)
            CreateMediaPlayer();
        // The previous file is closed before the new name is set and opened.
        MediaPlayer->Close();
        MediaPlayer->FileName = f;
        MediaPlayer->Open();
        MediaPlayer->Play(); // its result is not looked at
    } catch (...) {
        base::TraceSwallowed("music " + f);
    }
}

void StopMCI() {
    if (!MediaPlayer)
        return;
    try {
        if (MediaPlayer->Mode() == platform::TMPModes::mpPlaying) {
            MediaPlayer->Stop();
            MediaPlayer->Close();
        }
    } catch (...) {
        base::TraceSwallowed("media player stop");
    }
}

void StopMusic() {
    try {
        StopMPEG();
        StopMCI();
    } catch (...) {
        base::TraceSwallowed("music stop");
    }
    MusicSet.CurrentFile.clear();
}

void MPEGPlayEnd(TMPEGPlayer*) {
    // Reached through OnPlayEnd, set in CreateMPEGPlayer; the empty name takes the next file of
    // the list.
    PlayMusicFile("");
}

void MediaPlayerNotify(platform::TMediaPlayer*) {
    PlayMusicFile("");
}

void FreeMusicPlayers() {
    try {
        // Destroying the MPEG player neither stops nor closes its stream, as MPEGPlay.h notes for
        // FPlayEnded.
        MPEGPlayer.reset();
        MediaPlayer.reset();
    } catch (...) {
        base::TraceSwallowed("music players release");
    }
    MusicSet.CurrentFile.clear();
}

} // namespace music
