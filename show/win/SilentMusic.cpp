// The show's music where this tree has no media player for Windows: the show runs silent, as
// it does when no music is set, and says so once in the trace.
#include "show/ShowMusic.h"

#include "base/Trace.h"

namespace show {

namespace {

class TSilentMusic : public TShowMusic {
public:
    void StopMusic() override {}
    void SetMusicList(const std::vector<std::string>& files, bool, bool) override {
        if (!files.empty())
            base::Trace("music", "no media player in this build; the show is silent");
    }
    void PlayMusicFile(const std::string& fileName) override {
        if (!fileName.empty())
            base::Trace("music", "no media player in this build; the show is silent");
    }
    void ClearMusicList() override {}
};

} // namespace

TShowMusic& PlayListMusic() {
    static TSilentMusic music;
    return music;
}

void EndShowMusic() {}

} // namespace show
