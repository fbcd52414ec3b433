// The trace file: written only when IMAGESAVER_TRACE names it, with the pictures that failed and
// the effects chosen. The variable is read once per process, so each case runs in a fresh child.

#include "support/TempFolder.h"
#include "support/TestPictures.h"

#include "picture/Skivoscreen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A show's worth of control work: a picture that cannot be read, then a transition.
void LoadAndStart(const std::string& folder) {
    pic::TSkivoscreen c;
    c.SetAutoSize(false);
    c.SetBounds(0, 0, 20, 10);
    std::ofstream(folder + "broken.jpg") << "not a picture";
    c.LoadPictureFile(folder + "broken.jpg");
    c.Picture().SetBitmap(testpics::Pattern(20, 10, 1));
    c.Style = 14;
    c.SetManual(true);
    c.StartTransition();
    c.StopTransition();
}

TEST(TraceDeathTest, NamesFailedPicturesAndChosenEffectsOnlyWhenAsked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from the top: it takes the parent's folder from the
    // environment instead of making one of its own.
    std::optional<testsupport::TempFolder> own;
    std::string dir;
    if (const char* inherited = std::getenv("TRACE_TEST_DIR")) {
        dir = inherited;
    } else {
        own.emplace();
        dir = own->Dir();
        ::setenv("TRACE_TEST_DIR", dir.c_str(), 1);
    }
    const std::string trace = dir + "trace.txt";
    EXPECT_EXIT(
        {
            ::setenv("IMAGESAVER_TRACE", trace.c_str(), 1);
            LoadAndStart(dir);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    const std::string text = ReadFile(trace);
    EXPECT_NE(text.find("picture " + dir + "broken.jpg: exception: "), std::string::npos) << text;
    EXPECT_NE(text.find("effect: 14 Wipe from left with fold\n"), std::string::npos) << text;

    // Without the variable nothing is written anywhere.
    std::filesystem::remove(trace);
    EXPECT_EXIT(
        {
            ::unsetenv("IMAGESAVER_TRACE");
            LoadAndStart(dir);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::filesystem::exists(trace));
    ::unsetenv("TRACE_TEST_DIR");
}

} // namespace
