#pragma once
// What the media player's tests share on every platform: a player whose reports are collected,
// the main-thread queue served while they wait, and the checks no platform changes. Each
// platform's test writes the two sounds in its own SetUp.

#include "platform/MainThread.h"
#include "platform/MediaPlayer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class TMediaPlayerFixture : public ::testing::Test {
protected:
    using TMediaPlayer = platform::TMediaPlayer;
    using TMPModes = platform::TMPModes;
    using TMPNotifyValues = platform::TMPNotifyValues;

    void SetUp() override {
        platform::SetMainThread();
        P.OnNotify = [this](TMediaPlayer* sender) {
            EXPECT_EQ(sender, &P);
            EXPECT_TRUE(platform::IsMainThread());
            Notes.push_back(P.NotifyValue);
        };
    }

    // Serves the main-thread queue for ms milliseconds, or until pred holds.
    bool Pump(int ms, const std::function<bool()>& pred = nullptr) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            platform::WaitForMessages(10);
            if (pred && pred())
                return true;
        }
        return !pred;
    }

    // However a play is cut short, each play that started is reported once, on the main thread
    // and never as finished, and the cut does not wait for the sound to end: it returns within
    // `limit`, far less than Long lasts.
    void CheckPlaysCutShort(std::chrono::milliseconds limit) {
        struct Case {
            const char* Name;
            std::function<void(TMediaPlayer&)> Cut;
            size_t Plays;
        } cases[] = {
            {"stop", [](TMediaPlayer& p) { p.Stop(); }, 1},
            {"close", [](TMediaPlayer& p) { p.Close(); }, 1},
            {"open again", [](TMediaPlayer& p) { p.Open(); }, 1},
            {"play again, then stop",
             [](TMediaPlayer& p) {
                 p.Play();
                 p.Stop();
             },
             2},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            Notes.clear();
            P.FileName = Long;
            P.Open();
            ASSERT_TRUE(P.Play());
            Pump(100);
            EXPECT_TRUE(Notes.empty()); // never before it ends, never off the main thread
            auto before = std::chrono::steady_clock::now();
            c.Cut(P);
            EXPECT_LT(std::chrono::steady_clock::now() - before, limit);
            EXPECT_NE(P.Mode(), TMPModes::mpPlaying);
            Pump(400);
            EXPECT_EQ(Notes.size(), c.Plays);
            for (TMPNotifyValues v : Notes)
                EXPECT_NE(v, TMPNotifyValues::nvSuccessful);
            P.Close();
            Pump(100);
            EXPECT_EQ(Notes.size(), c.Plays);
        }
    }

    // A player freed while it plays closes, and the report of that cut-short play goes into a
    // queue nobody owns: it is dropped.
    void CheckAFreedPlayerReportsNothing() {
        int calls = 0;
        {
            TMediaPlayer p;
            p.OnNotify = [&](TMediaPlayer*) { ++calls; };
            p.FileName = Long;
            p.Open();
            ASSERT_TRUE(p.Play());
        }
        Pump(200);
        EXPECT_EQ(calls, 0);
    }

    TempFolder Dir;
    std::string Short, Long; // a sound of 0.3 s and one of 3 s
    TMediaPlayer P;
    std::vector<TMPNotifyValues> Notes;
};

} // namespace testsupport
