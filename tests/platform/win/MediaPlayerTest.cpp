// The media player on the media control interface: every play that started is reported once,
// on the main thread, however it ends.
#include "support/MediaPlayerFixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <mmsystem.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace {

// A 16-bit stereo 22.05 kHz sine tone of the given length as a RIFF WAVE file.
std::string Tone(double seconds, int freq) {
    const uint32_t rate = 22050, frames = uint32_t(seconds * rate), data = frames * 4;
    std::string wav;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav += char(v >> (8 * i));
    };
    wav += "RIFF";
    put(36 + data, 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(rate, 4);
    put(rate * 4, 4);
    put(4, 2);
    put(16, 2);
    wav += "data";
    put(data, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        auto s = uint16_t(int16_t(8000 * std::sin(2 * std::numbers::pi * freq * i / rate)));
        put(s, 2);
        put(s, 2);
    }
    return wav;
}

// Writes a file under a UTF-8 name, whatever the code page; returns the name as the program
// spells it.
std::string WriteNamed(const testsupport::TempFolder& dir, const std::string& name,
                       const std::string& content) {
    std::string path = dir.Path(name);
    std::ofstream(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary)
        << content;
    return path;
}

// Whether Windows has a sound output to play on (the Windows test script runs these tests both
// with Wine's null sound device and with none).
bool SoundDevice() {
    return waveOutGetNumDevs() > 0;
}

class MediaPlayerTest : public testsupport::TMediaPlayerFixture {
protected:
    void SetUp() override {
        TMediaPlayerFixture::SetUp();
        // A name outside the Windows code pages: "Ton Ω✓.wav".
        Short = WriteNamed(Dir, "Ton \xCE\xA9\xE2\x9C\x93.wav", Tone(0.3, 440));
        Long = Dir.Write("long.wav", Tone(3.0, 660));
    }
};

TEST_F(MediaPlayerTest, ANaturalEndIsReportedOnce) {
    P.FileName = Short;
    P.Open();
    EXPECT_EQ(P.Mode(), TMPModes::mpStopped);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(P.Play());
    EXPECT_EQ(P.Mode(), TMPModes::mpPlaying);
    ASSERT_TRUE(Pump(5000, [&] { return !Notes.empty(); }));
    // Not before the sound's length, with a sound device or without (the tick count that
    // times it may be 16 ms coarse).
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(280));
    Pump(300);
    // Finished where a sound device plays it, failed where none does: ended by itself.
    ASSERT_EQ(Notes.size(), 1u);
    EXPECT_EQ(Notes[0], SoundDevice() ? TMPNotifyValues::nvSuccessful : TMPNotifyValues::nvFailure);
    EXPECT_EQ(P.Mode(), TMPModes::mpStopped);
    // Stopping and closing after the end report nothing more.
    P.Stop();
    P.Close();
    Pump(100);
    EXPECT_EQ(Notes.size(), 1u);
    EXPECT_EQ(P.Mode(), TMPModes::mpNotReady);
}

TEST_F(MediaPlayerTest, APlayCutShortIsReportedOnce) {
    CheckPlaysCutShort(std::chrono::milliseconds(1000));
}

TEST_F(MediaPlayerTest, FailuresRaiseOnOpenAndReturnFromPlay) {
    P.FileName = Dir.Write("junk.wav", std::string(3000, 'j'));
    EXPECT_THROW(P.Open(), std::runtime_error);
    EXPECT_FALSE(P.Play());
    EXPECT_EQ(P.Mode(), TMPModes::mpNotReady);
    P.FileName = Dir.Path("missing.wav");
    EXPECT_THROW(P.Open(), std::runtime_error);
    Pump(100);
    EXPECT_TRUE(Notes.empty());
}

TEST_F(MediaPlayerTest, ANotificationForAFreedPlayerIsDropped) {
    CheckAFreedPlayerReportsNothing();
}

} // namespace
