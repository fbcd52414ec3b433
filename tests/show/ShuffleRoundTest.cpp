// Shuffle in rounds: each picture once per round, a fresh order each round, and no picture
// twice in a row across a round's end; on its own with a seeded generator and in the driver.

#include "show/ShuffleRound.h"
#include "platform/MainThread.h"
#include "platform/Random.h"
#include "settings/ExtraSettings.h"
#include "settings/SaverSetting.h"
#include "show/FullscreenFormP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(int n) {
    std::vector<std::string> list;
    for (int i = 0; i < n; ++i)
        list.push_back("/pics/p" + std::to_string(i) + ".jpg");
    return list;
}

TEST(ShuffleRound, EveryPictureOncePerRoundFreshOrderNoRepeatAtTheSeam) {
    for (uint32_t seed : {1u, 7u, 12345u}) {
        platform::RandSeed(seed);
        for (int n : {2, 3, 5, 8}) {
            show::TShuffleRound shuffle(platform::Random);
            const std::vector<std::string> list = Names(n);
            std::set<std::vector<int>> orders;
            int last = -1;
            for (int round = 0; round < 200; ++round) {
                std::vector<int> order;
                for (int i = 0; i < n; ++i) {
                    int index = shuffle.Next(list);
                    ASSERT_NE(index, last) << "seed " << seed << " n " << n << " round " << round;
                    order.push_back(index);
                    last = index;
                }
                std::vector<int> sorted = order;
                std::sort(sorted.begin(), sorted.end());
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(sorted[size_t(i)], i) << "round " << round << " of " << n;
                orders.insert(order);
            }
            // Two pictures can only alternate, so every round repeats the first one's order;
            // more get many different orders.
            if (n == 2)
                EXPECT_EQ(orders.size(), 1u);
            else
                EXPECT_GE(orders.size(), size_t(std::min(n == 3 ? 4 : 50, 200)))
                    << "seed " << seed << " n " << n;
        }
    }
}

TEST(ShuffleRound, ThePictureAtTheSeamMovesUniformlyEnough) {
    // Across many rounds of 4, each picture opens a round about as often as the others
    // (the one just shown is moved away, never dropped).
    platform::RandSeed(99);
    show::TShuffleRound shuffle(platform::Random);
    const std::vector<std::string> list = Names(4);
    int firsts[4] = {};
    for (int round = 0; round < 4000; ++round)
        for (int i = 0; i < 4; ++i) {
            int index = shuffle.Next(list);
            if (i == 0)
                ++firsts[index];
        }
    for (int count : firsts)
        EXPECT_NEAR(count, 1000, 150);
}

TEST(ShuffleRound, SamePathListedTwiceNeverComesTwiceAcrossTheSeamAndListChangesRestart) {
    platform::RandSeed(3);
    show::TShuffleRound shuffle(platform::Random);
    const std::vector<std::string> list = {"a", "b", "a"};
    std::string last;
    for (int i = 0; i < 300; ++i) {
        std::string p = list[size_t(shuffle.Next(list))];
        if (i % 3 == 0 && i > 0) {
            EXPECT_NE(p, last) << "round starting at " << i;
        }
        last = p;
    }
    // A list of another length starts a fresh round over its own entries.
    const std::vector<std::string> longer = Names(6);
    std::set<int> seen;
    for (int i = 0; i < 6; ++i)
        seen.insert(shuffle.Next(longer));
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(shuffle.Next({}), -1);
}

TEST(ShuffleRound, DriverUsesRoundsOnlyWhenTheSettingAsks) {
    platform::SetMainThread();
    settings::SaverSetting = settings::TSaverSetting{};
    settings::SaverSetting.PictureList = std::make_shared<settings::TStringList>(Names(5));
    settings::SaverSetting.RandomImage = true;
    settings::SaverSetting.EffectSpeed = 1;
    auto countFullRounds = [](bool rounds) {
        settings::ExtraSetting.ShuffleRounds = rounds;
        platform::RandSeed(2024);
        show::TRunSkivoscreen driver(nullptr, false);
        int full = 0;
        for (int round = 0; round < 40; ++round) {
            std::set<std::string> seen;
            for (int i = 0; i < 5; ++i) {
                driver.SelectNextPicture();
                seen.insert(driver.CurrentPicture);
            }
            full += seen.size() == 5 ? 1 : 0;
        }
        return full;
    };
    EXPECT_EQ(countFullRounds(true), 40);
    // The plain shuffle only avoids the same picture twice in a row.
    EXPECT_LT(countFullRounds(false), 20);
    settings::ExtraSetting = settings::TExtraSetting{};
}

} // namespace
