// The media player: every play that started is reported once, on the main thread, however it
// ends.
#include "support/MediaPlayerFixture.h"
#include "support/Tones.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

class MediaPlayerTest : public testsupport::TMediaPlayerFixture {
protected:
    // Writes two tones before each test: a 0.3 second one at 440 and a 3 second one at 660; an
    // ASSERT here stops the test if either file cannot be made.
    void SetUp() override {
        TMediaPlayerFixture::SetUp();
        Short = Dir.Path("short.wav");
        Long = Dir.Path("long.ogg");
        ASSERT_TRUE(testsupport::MakeTone(Short, 440, 0.3));
        ASSERT_TRUE(testsupport::MakeTone(Long, 660, 3.0));
    }
};

TEST_F(MediaPlayerTest, ANaturalEndIsReportedOnce) {
    P.FileName = Short;
    P.Open();
    EXPECT_EQ(P.Mode(), TMPModes::mpStopped);
    ASSERT_TRUE(P.Play());
    EXPECT_EQ(P.Mode(), TMPModes::mpPlaying);
    // Waits up to 5000 ms for the first report, then pumps 300 ms more so that a second, duplicate
    // report would arrive before the list is compared.
    ASSERT_TRUE(Pump(5000, [&] { return !Notes.empty(); }));
    Pump(300);
    EXPECT_EQ(Notes, std::vector<TMPNotifyValues>{TMPNotifyValues::nvSuccessful});
    EXPECT_EQ(P.Mode(), TMPModes::mpStopped);
    // Stopping and closing after the end report nothing more.
    P.Stop();
    P.Close();
    Pump(100);
    EXPECT_EQ(Notes.size(), 1u);
    EXPECT_EQ(P.Mode(), TMPModes::mpNotReady);
}

TEST_F(MediaPlayerTest, APlayCutShortIsReportedOnce) {
    CheckPlaysCutShort(std::chrono::milliseconds(500));
}

TEST_F(MediaPlayerTest, FailuresRaiseOnOpenAndReturnFromPlay) {
    // A 3000-byte file of 'j' characters named .ogg makes Open throw, and Play after that failed
    // Open returns false instead of throwing.
    P.FileName = Dir.Write("junk.ogg", std::string(3000, 'j'));
    EXPECT_THROW(P.Open(), std::runtime_error);
    EXPECT_FALSE(P.Play());
    P.FileName = Dir.Path("missing.wav");
    EXPECT_THROW(P.Open(), std::runtime_error);
    // Pumping after both failures shows that no report was queued for plays that never started.
    Pump(100);
    EXPECT_TRUE(Notes.empty());
}

TEST_F(MediaPlayerTest, ANotificationForAFreedPlayerIsDropped) {
    CheckAFreedPlayerReportsNothing();
}

} // namespace
