/*
 * Forwards the show window's music seam to the music module's process-wide play list through one
 * function-local static object. At program exit it frees the music players first and only then
 * shuts the platform's media audio down.
 */
#include "show/ShowMusic.h"

#include "music/MusicSet.h"
#include "platform/MediaPlayer.h"

namespace show {

namespace {

class TPlayListMusic : public TShowMusic {
public:
    void StopMusic() override { music::StopMusic(); }
    void SetMusicList(const std::vector<std::string>& files, bool randomOrder,
                      bool loopList) override {
        music::SetMusicList(files, randomOrder, loopList);
    }
    void PlayMusicFile(const std::string& fileName) override { music::PlayMusicFile(fileName); }
    void ClearMusicList() override { music::ClearMusicList(); }
};

} // namespace

TShowMusic& PlayListMusic() {
    static TPlayListMusic music;
    return music;
}

void EndShowMusic() {
    music::FreeMusicPlayers();
    platform::ShutdownMediaAudio();
}

} // namespace show
