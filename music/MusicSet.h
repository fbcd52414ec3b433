#pragma once
// The background music of a show: one process-wide play list (a copy of the music list) that
// picks the next file in list order or at random, with or without looping, and plays MP3 files
// through the MPEG player and every other file (and MP3 too with MediaPlayerMp3) through the
// media player. A file's end starts the next one. Every failure is swallowed: the music only
// falls silent, it never disturbs the show. Everything runs on the main thread.

#include "music/MPEGPlay.h"
#include "platform/MediaPlayer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace music {

struct TMyMusicSet {
    std::unique_ptr<std::vector<std::string>> Files; // created by the first SetMusicList
    bool RandomOrder = false;
    bool LoopList = false;
    std::string CurrentFile;
    int32_t CurrentIndex = -1;
    int32_t RandomPlays = -1;
};

// Module state, one of each for the whole process.
extern TMyMusicSet MusicSet;
extern std::unique_ptr<TMPEGPlayer> MPEGPlayer;             // created on the first MP3 file
extern std::unique_ptr<platform::TMediaPlayer> MediaPlayer; // created on the first other file
// The folder the MPEG player loads its decoder library from; empty (the program's setting)
// means the library search. Tests point it at a library of their own.
extern std::string DecoderLibraryFolder;

void SetMusicList(const std::vector<std::string>& list, bool randomOrder, bool loopList);
void ClearMusicList();
// Plays the named file alone, or, with an empty name, the next file of the list.
void PlayMusicFile(const std::string& fileName);
void StopMusic();

// The steps of the above, for those who test them.
void SelectNextMusic();
void CreateMPEGPlayer();
void PlayMPEGFile(const std::string& f);
void StopMPEG();
void CreateMediaPlayer();
void PlayMCIFile(const std::string& f);
void StopMCI();
void MPEGPlayEnd(TMPEGPlayer* sender);
void MediaPlayerNotify(platform::TMediaPlayer* sender);

// Program exit: frees the MPEG player, then the media player (which closes its device).
void FreeMusicPlayers();

} // namespace music
