/*
 * Checks the pure monitor-layout helpers: DistinctMonitors keeps the monitors a show can use, and
 * MonitorsBounds gives the rectangle around all of them. Rects are given as left, top, right and
 * bottom edges, so {4000, 0, 4000, 1080} has no width.
 */
#include "platform/ui/Monitors.h"

#include <gtest/gtest.h>

#include <vector>

using gfx::Rect;
using platform::ui::DistinctMonitors;
using platform::ui::MonitorsBounds;

// A monitor lying wholly inside another is dropped, and so is an exact duplicate. Empty monitors
// are dropped too, while partial overlaps stay and the input order is kept.
TEST(Monitors, OnlyMonitorsAShowCanUseAreKept) {
    const Rect left{0, 0, 1920, 1080}, right{1920, 0, 3840, 1080};
    struct TCase {
        const char* What;
        std::vector<Rect> In, Out;
    };
    const TCase cases[] = {
        {"side by side, in the given order", {right, left}, {right, left}},
        {"a mirror of the first", {left, left, right}, {left, right}},
        {"a smaller clone inside the first", {{0, 0, 1280, 720}, left, right}, {left, right}},
        {"one monitor over both", {left, right, {0, 0, 3840, 1080}}, {{0, 0, 3840, 1080}}},
        {"overlapping, neither inside the other",
         {left, {1000, 0, 2920, 1080}},
         {left, {1000, 0, 2920, 1080}}},
        {"an empty one", {left, {4000, 0, 4000, 1080}}, {left}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DistinctMonitors(c.In), c.Out) << c.What;
}

TEST(Monitors, BoundsCoverEveryMonitor) {
    // The union takes the smallest left and top and the largest right and bottom: {0, 200, 1280,
    // 1224} and {1280, 0, 3200, 1080} give {0, 0, 3200, 1224}.
    EXPECT_EQ(MonitorsBounds({{0, 200, 1280, 1224}, {1280, 0, 3200, 1080}}),
              (Rect{0, 0, 3200, 1224}));
    EXPECT_TRUE(MonitorsBounds({}).IsEmpty());
}
