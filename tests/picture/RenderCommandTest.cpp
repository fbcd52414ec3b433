// --render and --list-effects on the real program: small BMP pictures in, one frame out, and
// the error cases.

#include "gfx/Codecs.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const gfx::TColor Red = gfx::RGB(255, 0, 0);
const gfx::TColor Blue = gfx::RGB(0, 0, 255);

class RenderCommand : public testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("render-test-" + std::to_string(getpid()));
        fs::create_directories(Dir);
        // The old picture is smaller than the new one: the rest of the old content is black.
        gfx::SaveBmp(gfx::Bitmap(10, 6, Red), Path("old.bmp"));
        gfx::SaveBmp(gfx::Bitmap(20, 10, Blue), Path("new.bmp"));
        std::ofstream(Path("junk.bmp")) << "not a picture";
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Path(const std::string& name) const { return (Dir / name).string(); }

    // Runs the program; returns its exit code and keeps what it printed on stderr.
    int Run(const std::string& args) {
        std::string cmd = std::string("'") + IMAGESAVER_BINARY + "' --render " + args + " 2>'" +
                          Path("stderr.txt") + "' >/dev/null";
        int status = std::system(cmd.c_str());
        std::ifstream in(Path("stderr.txt"));
        std::stringstream text;
        text << in.rdbuf();
        Stderr = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Pictures() const {
        return "--old '" + Path("old.bmp") + "' --new '" + Path("new.bmp") + "'";
    }

    fs::path Dir;
    std::string Stderr;
};

TEST_F(RenderCommand, WritesTheFrame) {
    struct Case {
        std::string Args;
        gfx::TColor AtLeft, AtRight, Below; // pixels (2, 2), (15, 2), (2, 8)
    };
    const Case cases[] = {
        // The plain cut shows the new picture at any progress.
        {"--style 0 --progress 10", Blue, Blue, Blue},
        // Wipe from left half way: the left ten columns are new.
        {"--style 5 --progress 50", Blue, 0, Blue},
        {"--style 5 --progress 0 --step 7 --seed 3", Red, 0, 0},
    };
    for (const Case& c : cases) {
        for (const char* ext : {".bmp", ".png"}) {
            SCOPED_TRACE(c.Args + " " + ext);
            std::string out = Path(std::string("out") + ext);
            ASSERT_EQ(Run(Pictures() + " " + c.Args + " --out '" + out + "'"), 0) << Stderr;
            if (std::string(ext) == ".png") {
                // Only the BMP can be read back here; the PNG must at least be one.
                std::ifstream in(out, std::ios::binary);
                char magic[4] = {};
                in.read(magic, 4);
                EXPECT_EQ(std::string(magic + 1, 3), "PNG");
                continue;
            }
            gfx::Bitmap frame = gfx::LoadBmp(out);
            ASSERT_EQ(frame.Width(), 20);
            ASSERT_EQ(frame.Height(), 10);
            EXPECT_EQ(frame.Pixel(2, 2), c.AtLeft);
            EXPECT_EQ(frame.Pixel(15, 2), c.AtRight);
            EXPECT_EQ(frame.Pixel(2, 8), c.Below);
        }
    }
}

TEST_F(RenderCommand, BadArgumentsPrintOneLineAndExitTwo) {
    const std::string out = " --out '" + Path("out.bmp") + "'";
    const std::string good = Pictures() + " --style 5 --progress 50";
    const std::string cases[] = {
        "",
        good,                                             // no --out
        Pictures() + " --progress 50" + out,              // no --style
        Pictures() + " --style five --progress 50" + out, // not a number
        Pictures() + " --style 5 --progress 101" + out,   // out of range
        Pictures() + " --style 128 --progress 50" + out,  // no such effect
        Pictures() + " --style 200 --progress 50" + out,  // no such effect
        Pictures() + " --style -1 --progress 50" + out,   // no such effect
        good + " --step 0" + out,                         // step out of range
        good + " --seed -1" + out,                        // seed out of range
        good + " --colour red" + out,                     // unknown option
        good + " --out",                                  // missing value
        good + " --out '" + Path("out.gif") + "'",        // unknown output type
        "--old '" + Path("none.bmp") + "' --new '" + Path("new.bmp") + "' --style 5 --progress 50" +
            out, // missing picture
        "--old '" + Path("old.bmp") + "' --new '" + Path("junk.bmp") + "' --style 5 --progress 50" +
            out, // unreadable picture
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        EXPECT_EQ(Run(args), 2);
        EXPECT_FALSE(Stderr.empty());
        EXPECT_EQ(Stderr.find('\n'), Stderr.size() - 1) << Stderr;
        EXPECT_FALSE(fs::exists(Path("out.bmp")));
    }
}

} // namespace

namespace {

// --list-effects: every effect by number and name, in order, for choosing the Transitions keys.
TEST(ListEffects, PrintsEveryNumberWithItsName) {
    const std::string out =
        (fs::temp_directory_path() / ("list-effects-" + std::to_string(getpid()) + ".txt"))
            .string();
    auto run = [&](const std::string& args) {
        std::string cmd = std::string("'") + IMAGESAVER_BINARY + "' --list-effects" + args + " >'" +
                          out + "' 2>&1";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(run(""), 0);
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 128u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(std::to_string(i) + " ", 0), 0u) << lines[i];
    EXPECT_EQ(lines[0], "0 Cut");
    EXPECT_EQ(lines[14], "14 Wipe from left with fold");
    EXPECT_EQ(lines[51], "51 Unstretch from centre");
    EXPECT_EQ(lines[99], "99 Bar crossings");
    EXPECT_EQ(lines[127], "127 Random dissolve");

    EXPECT_EQ(run(" extra"), 2);
    fs::remove(out);
}

} // namespace
