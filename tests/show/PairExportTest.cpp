// Portrait pairs through --export: the frames of a small saver read back from PNG files, each
// frame described by the colours met along its middle row.

#include "gfx/Codecs.h"
#include "gfx/PngRead.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

constexpr int W = 160, H = 90;
const gfx::TColor Background = gfx::RGB(0, 90, 0);

struct TColourName {
    gfx::TColor Colour;
    char Name;
};
const TColourName Colours[] = {{Background, '.'},
                               {gfx::RGB(220, 30, 30), 'r'},
                               {gfx::RGB(230, 230, 30), 'y'},
                               {gfx::RGB(30, 40, 210), 'b'}};

char NameOf(gfx::TColor c) {
    for (const TColourName& n : Colours) {
        int most = 0;
        for (int shift : {0, 8, 16})
            most =
                std::max(most, std::abs(int((c >> shift) & 255) - int((n.Colour >> shift) & 255)));
        if (most <= 4)
            return n.Name;
    }
    return '?';
}

// The runs of colours along the middle row, as names and widths.
struct TRun {
    char Name;
    int Width;
};
std::vector<TRun> MiddleRow(const gfx::Bitmap& frame) {
    std::vector<TRun> runs;
    for (int x = 0; x < frame.Width(); ++x) {
        const char name = NameOf(frame.Pixel(x, frame.Height() / 2));
        if (runs.empty() || runs.back().Name != name)
            runs.push_back({name, 0});
        ++runs.back().Width;
    }
    return runs;
}

std::string Names(const std::vector<TRun>& runs) {
    std::string s;
    for (const TRun& r : runs)
        s += r.Name;
    return s;
}

TEST(PairExport, PortraitsSideBySideALandscapeAloneAndOffWithTheKey) {
    testsupport::TempFolder tmp;
    tmp.MakeDir("pics");
    // Portraits of 30 x 40 and a landscape picture of 40 x 30, each of one colour.
    gfx::SaveBmp(gfx::Bitmap(30, 40, Colours[1].Colour), tmp.Path("pics/red.bmp"));
    gfx::SaveBmp(gfx::Bitmap(40, 30, Colours[2].Colour), tmp.Path("pics/wide.bmp"));
    gfx::SaveBmp(gfx::Bitmap(30, 40, Colours[3].Colour), tmp.Path("pics/blue.bmp"));
    const std::string program = tmp.MakeDir("saver") + "Test";
    std::filesystem::copy_file(IMAGESAVER_BINARY, program);

    const struct {
        const char* Name;
        std::string Pictures, Extra;
        // Each picture shown in turn, as its middle row's colours.
        std::vector<std::string> Shown;
    } cases[] = {
        {"two portraits", "red,blue", "PairPortraits=1", {".r.b."}},
        {"a landscape between portraits",
         "red,wide,blue",
         "PairPortraits=1",
         {".r.", ".y.", ".b.r.", ".y."}},
        {"prepared ahead",
         "red,wide,blue",
         "PairPortraits=1\nPrefetch=1",
         {".r.", ".y.", ".b.r.", ".y."}},
        {"off", "red,blue", "PairPortraits=0", {".r.", ".b.", ".r."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string ini = "[Set]\nImageInterval=1\nEffectSpeed=1\nRandomImage=0\nStetchImage=1\n"
                          "BackgroundColor=" +
                          std::to_string(Background) +
                          "\nBack_Mode_UseColor=1\nPlayMusic=0\n[Caption]\nPosition=0\n"
                          "[Transitions]\n";
        // No effect enabled: every picture comes in at once, so every frame shows one.
        for (int e = 1; e <= 127; ++e)
            ini += std::to_string(e * 3) + "=0\n";
        ini += "[Pictures]\n";
        for (size_t p = 0, q = 0; p < c.Pictures.size(); p = q + 1) {
            q = std::min(c.Pictures.find(',', p), c.Pictures.size());
            ini += tmp.Path("pics/" + c.Pictures.substr(p, q - p) + ".bmp") + "=1\n";
        }
        tmp.Write("saver/Test.002", ini + "[Extra]\n" + c.Extra + "\n");
        std::filesystem::remove_all(tmp.Path("frames"));
        const testsupport::RunResult r = testsupport::RunProgram(
            program,
            {"--export", tmp.Path("frames") + "/", "--size", "160x90", "--fps", "10", "--seconds",
             std::to_string(c.Shown.size()) + ".5", "--seed", "1"},
            {{"HOME", tmp.MakeDir("home")},
             {"XDG_CONFIG_HOME", tmp.Dir() + "config"},
             {"XDG_RUNTIME_DIR", tmp.MakeDir("run")}},
            tmp.MakeDir("scratch"));
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(tmp.Path("frames")))
            files.push_back(e.path());
        std::sort(files.begin(), files.end());
        std::vector<std::string> shown;
        for (const auto& file : files) {
            const gfx::Bitmap frame = gfx::LoadPng(file.string(), 0);
            ASSERT_EQ(frame.Width(), W);
            const std::vector<TRun> runs = MiddleRow(frame);
            const std::string names = Names(runs);
            if (names == "." || (!shown.empty() && shown.back() == names))
                continue; // before the first picture, or the same one standing
            shown.push_back(names);
            if (names == ".r.b." || names == ".b.r.") {
                // Each fitted to its half less a gap of 2 (a 160-wide frame's 80th): 40 x 90
                // fitted into 79 x 90 gives 67 x 90.
                EXPECT_EQ(runs[1].Width, 67);
                EXPECT_EQ(runs[2].Width, 2);
                EXPECT_EQ(runs[3].Width, 67);
                EXPECT_EQ(runs[0].Width, (W - 136) / 2);
                // The whole height: both are as high as the frame.
                EXPECT_EQ(NameOf(frame.Pixel(runs[0].Width + 5, 0)), names[1]);
                EXPECT_EQ(NameOf(frame.Pixel(W - runs[4].Width - 5, H - 1)), names[3]);
            }
        }
        shown.resize(std::min(shown.size(), c.Shown.size()));
        EXPECT_EQ(shown, c.Shown);
    }
}

} // namespace
