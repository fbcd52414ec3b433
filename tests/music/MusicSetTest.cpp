// The play list: its order rules as tables, the choice of player, and what silences it.
#include "music/MusicSet.h"
#include "platform/MainThread.h"
#include "platform/Random.h"
#include "settings/SaverSetting.h"
#include "support/TempFolder.h"
#include "support/Tones.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

using namespace music;

namespace {

const std::string DoubleDir = MPEG_DOUBLE_DIR;

class MusicSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeMusicPlayers();
        MusicSet = TMyMusicSet{};
        DecoderLibraryFolder = DoubleDir + "complete";
        settings::UseMediaPlayerForMp3 = false;
    }
    void TearDown() override {
        StopMusic();
        FreeMusicPlayers();
        MusicSet = TMyMusicSet{};
        DecoderLibraryFolder.clear();
        settings::UseMediaPlayerForMp3 = false;
    }

    // The next n picks of the list, "" where it falls silent.
    static std::vector<std::string> Picks(int n) {
        std::vector<std::string> picks;
        for (int i = 0; i < n; ++i) {
            SelectNextMusic();
            picks.push_back(MusicSet.CurrentFile);
        }
        return picks;
    }

    // Which player the last PlayMusicFile handed its file to.
    static std::string PlayedBy(const std::string& file) {
        if (MPEGPlayer && MPEGPlayer->StreamName() == file)
            return "mpeg";
        if (MediaPlayer && MediaPlayer->FileName == file)
            return "media";
        return "none";
    }

    testsupport::TempFolder Dir;
};

TEST_F(MusicSetTest, ListOrderWithAndWithoutLooping) {
    using V = std::vector<std::string>;
    struct Case {
        V Files;
        bool Loop;
        V Expected;
    } cases[] = {
        {{"a", "b", "c"}, false, {"a", "b", "c", ""}},
        {{"a", "b", "c"}, true, {"a", "b", "c", "a", "b"}},
        {{"a"}, true, {"a", "a", "a"}},
        {{"a"}, false, {"a", ""}},
        {{}, true, {"", ""}},
    };
    for (const Case& c : cases) {
        SetMusicList(c.Files, false, c.Loop);
        EXPECT_EQ(Picks(int(c.Expected.size())), c.Expected);
    }
    // The end of the list resets the position; an empty list keeps it.
    SetMusicList({"a", "b"}, false, false);
    Picks(3);
    EXPECT_EQ(MusicSet.CurrentIndex, -1);
    EXPECT_EQ(MusicSet.RandomPlays, -1);
    MusicSet.Files->clear();
    MusicSet.CurrentIndex = 1;
    SelectNextMusic();
    EXPECT_EQ(MusicSet.CurrentIndex, 1);
    EXPECT_EQ(MusicSet.CurrentFile, "");
}

TEST_F(MusicSetTest, RandomOrderCyclesAreExactlyAsLongAsTheList) {
    const std::vector<std::string> files = {"a", "b", "c", "d"};
    for (int round = 0; round < 20; ++round) {
        SetMusicList(files, true, false);
        platform::RandSeed(uint32_t(round));
        auto picks = Picks(5);
        for (int i = 0; i < 4; ++i)
            EXPECT_NE(picks[size_t(i)], "") << "pick " << i;
        EXPECT_EQ(picks[4], "");
        EXPECT_EQ(MusicSet.RandomPlays, -1);
        // A new cycle starts after the silence.
        EXPECT_NE(Picks(1)[0], "");
        EXPECT_EQ(MusicSet.RandomPlays, 0);
    }
    // Looping never ends, picks are independent and reach every file.
    SetMusicList(files, true, true);
    std::set<std::string> seen;
    bool repeatInARow = false;
    std::string last;
    for (const std::string& pick : Picks(400)) {
        ASSERT_NE(pick, "");
        seen.insert(pick);
        repeatInARow |= pick == last;
        last = pick;
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_TRUE(repeatInARow);
    SetMusicList({"only"}, true, true);
    EXPECT_EQ(Picks(3), (std::vector<std::string>{"only", "only", "only"}));
}

TEST_F(MusicSetTest, SettingAndClearingTheListResetThePosition) {
    // Before any list there is nothing to play.
    PlayMusicFile("");
    EXPECT_FALSE(MusicSet.Files);
    EXPECT_FALSE(MPEGPlayer);
    EXPECT_FALSE(MediaPlayer);
    SetMusicList({"a", "b"}, false, true);
    Picks(1);
    SetMusicList({"x", "y"}, false, true);
    EXPECT_EQ(MusicSet.CurrentIndex, -1);
    EXPECT_EQ(Picks(1)[0], "x");
    ClearMusicList();
    EXPECT_TRUE(MusicSet.Files->empty());
    EXPECT_EQ(MusicSet.CurrentFile, "");
    EXPECT_EQ(MusicSet.CurrentIndex, -1);
    EXPECT_EQ(MusicSet.RandomPlays, -1);
    // A named file plays alone: the list is emptied.
    SetMusicList({"a", "b"}, false, true);
    PlayMusicFile(Dir.Path("missing.mp3"));
    EXPECT_EQ(MusicSet.CurrentFile, Dir.Path("missing.mp3"));
    EXPECT_TRUE(MusicSet.Files->empty());
}

TEST_F(MusicSetTest, TheExtensionChoosesThePlayer) {
    struct Case {
        const char* Name;
        bool MediaPlayerMp3;
        const char* Player;
    } cases[] = {
        {"a.mp3", false, "mpeg"},     {"b.MP3", false, "mpeg"},      {"c.Mp3", false, "mpeg"},
        {"d.wav.mp3", false, "mpeg"}, {"e.mp3.wav", false, "media"}, {"f.ogg", false, "media"},
        {"g.mp3x", false, "media"},   {"mp3", false, "media"},       {"h.mp3", true, "media"},
        {"i.ogg", true, "media"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        settings::UseMediaPlayerForMp3 = c.MediaPlayerMp3;
        std::string file = Dir.Write(c.Name, "not really sound");
        PlayMusicFile(file);
        EXPECT_EQ(PlayedBy(file), c.Player);
    }
}

TEST_F(MusicSetTest, ARemovedFileSilencesTheRest) {
    std::string a = Dir.Write("a.mp3", "x"), b = Dir.Write("b.mp3", "x"),
                c = Dir.Write("c.mp3", "x");
    SetMusicList({a, b, c}, false, true);
    PlayMusicFile("");
    EXPECT_EQ(PlayedBy(a), "mpeg");
    std::filesystem::remove(b);
    MPEGPlayEnd(MPEGPlayer.get());
    EXPECT_EQ(MusicSet.CurrentFile, b);
    EXPECT_EQ(MPEGPlayer->StreamName(), a); // no player was touched
}

TEST_F(MusicSetTest, WithoutTheDecoderLibraryMusicStopsAtTheFirstMp3) {
    DecoderLibraryFolder = Dir.Path("no-library-here");
    std::string w = Dir.Write("first.wav", "x"), m = Dir.Write("second.mp3", "x"),
                w2 = Dir.Write("third.wav", "x");
    SetMusicList({w, m, w2}, false, true);
    PlayMusicFile("");
    EXPECT_EQ(PlayedBy(w), "media");
    MediaPlayerNotify(MediaPlayer.get());
    ASSERT_TRUE(MPEGPlayer);
    EXPECT_FALSE(MPEGPlayer->Loaded());
    EXPECT_EQ(MediaPlayer->FileName, w); // nothing else was started
    // Not tried again: a later MP3 fails at once.
    DecoderLibraryFolder = DoubleDir + "complete";
    PlayMusicFile(m);
    EXPECT_FALSE(MPEGPlayer->Loaded());
}

TEST_F(MusicSetTest, StopMusicStopsOnlyAPlayingMpegStream) {
    std::string a = Dir.Write("a.mp3", "x");
    PlayMusicFile(a);
    ASSERT_TRUE(MPEGPlayer && MPEGPlayer->Playing());
    EXPECT_EQ(MPEGPlayer->PlayerPriority(), TPlayPriority::Normal);
    EXPECT_EQ(MPEGPlayer->TimerFreq(), 1000);
    EXPECT_TRUE(MPEGPlayer->UseTimer);
    StopMusic(); // the stand-in reports mode 0: nothing is stopped
    EXPECT_TRUE(MPEGPlayer->Playing());
    EXPECT_EQ(MusicSet.CurrentFile, "");
}

// The real decoder library behind the play list: an MP3 plays on its own thread, the player's
// poll notices the end and the list goes on to the next file.
TEST_F(MusicSetTest, PollThreadCarriesTheListFromOneMp3ToTheNext) {
    std::string bin = IMAGESAVER_BINARY;
    DecoderLibraryFolder = bin.substr(0, bin.find_last_of('/'));
    std::string a = Dir.Path("a.mp3"), b = Dir.Path("b.mp3");
    ASSERT_TRUE(testsupport::MakeTone(a, 440, 0.4));
    ASSERT_TRUE(testsupport::MakeTone(b, 660, 0.4));
    SetMusicList({a, b}, false, false);
    PlayMusicFile("");
    ASSERT_TRUE(MPEGPlayer && MPEGPlayer->Playing());
    std::vector<std::string> heard = {MPEGPlayer->StreamName()};
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!MusicSet.CurrentFile.empty() && std::chrono::steady_clock::now() < end) {
        platform::WaitForMessages(20);
        MPEGPlayer->TimerTick(nullptr); // the poll timer's work, on this thread
        if (MPEGPlayer->StreamName() != heard.back())
            heard.push_back(MPEGPlayer->StreamName());
    }
    EXPECT_EQ(heard, (std::vector<std::string>{a, b}));
    EXPECT_EQ(MusicSet.CurrentFile, "");
    EXPECT_EQ(MPEGPlayer->PlayerMode(), 4); // ended, still open
}

} // namespace
