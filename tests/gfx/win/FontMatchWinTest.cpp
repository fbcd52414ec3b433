// Caption faces on Windows come from the registry's font list. The test script lists the
// Liberation faces as the user's fonts (the Linux build draws with the same files), so the
// Windows names map to them as they do on Linux.
#include "gfx/FontMatch.h"
#include "gfx/Text.h"

#include <filesystem>
#include <gtest/gtest.h>

using gfx::MatchFont;

namespace {

bool HasLiberation() {
    try {
        return MatchFont("Liberation Sans", false, false).Family == "Liberation Sans";
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TEST(WindowsFonts, FaceNamesResolveThroughTheRegistryList) {
    if (!HasLiberation())
        GTEST_SKIP() << "the Liberation faces are not listed in this Wine prefix";
    struct Case {
        const char* Name;
        bool Bold, Italic;
        const char* Family;
        const char* FileEnd;
    };
    const Case cases[] = {
        // A face the machine lacks: its metric twin, in the cut asked for.
        {"Arial", false, false, "Liberation Sans", "LiberationSans-Regular.ttf"},
        {"arial", true, false, "Liberation Sans", "LiberationSans-Bold.ttf"},
        {"Times New Roman", false, true, "Liberation Serif", "LiberationSerif-Italic.ttf"},
        {"Courier New", true, true, "Liberation Mono", "LiberationMono-BoldItalic.ttf"},
        // A name nobody lists: the default sans face, never nothing.
        {"No Such Face 123", false, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        gfx::MatchedFont m = MatchFont(c.Name, c.Bold, c.Italic);
        EXPECT_TRUE(std::filesystem::exists(m.File)) << m.File;
        if (c.Family) {
            EXPECT_EQ(m.Family, c.Family);
            EXPECT_TRUE(m.File.ends_with(c.FileEnd)) << m.File;
        } else {
            EXPECT_FALSE(m.Family.empty());
        }
    }
}
