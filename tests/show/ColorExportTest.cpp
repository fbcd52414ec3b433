// Colour profiles through the long options: --export converts a photo's colours as its
// saver's setting says (on unless turned off), --render always (it reads no settings file).

#include "gfx/Codecs.h"
#include "gfx/PngRead.h"
#include "support/ColorProfiles.h"
#include "support/JpegWriter.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace testsupport::icc;

// The frame size matches the "--size 64x48" given to the export, so the centre pixel sampled at
// (W/2, H/2) lies inside the flat photo in every frame.
constexpr int W = 64, H = 48;

// Gives the largest difference over the three 8-bit channels at bit shifts 0, 8 and 16, ignoring
// anything above bit 23; for example 0x102030 against 0x10203A gives 10.
int Distance(gfx::TColor a, gfx::TColor b) {
    int most = 0;
    for (int shift : {0, 8, 16})
        most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return most;
}

TEST(ColorExport, PhotosAreConvertedUnlessTheSettingIsOff) {
    testsupport::TempFolder tmp;
    // A flat photo of the frame's size in ProPhoto RGB.
    const std::string plain = tmp.Path("plain.jpg"), photo = tmp.Path("photo.jpg");
    testsupport::WriteJpeg(plain, gfx::Bitmap(W, H, gfx::RGB(170, 110, 60)), 95, true);
    std::ifstream in(plain, std::ios::binary);
    // Reads the whole plain JPEG into bytes and embeds the ProPhoto profile in it; the tagged
    // bytes become photo.jpg, so both files carry the same pixel data.
    const Bytes tagged = WithJpegProfile(Bytes(std::istreambuf_iterator<char>(in), {}), ProPhoto());
    std::ofstream(photo, std::ios::binary)
        .write(reinterpret_cast<const char*>(tagged.data()), std::streamsize(tagged.size()));
    // raw is what the decoder gives with no colour conversion, and converted is what the profile
    // conversion should make of the same pixel; these are the two outcomes the cases tell apart.
    const gfx::TColor raw = gfx::LoadJpeg(photo).Pixel(W / 2, H / 2);
    const gfx::TColor converted = LcmsConverted(raw, ProPhoto());
    // If the profile barely moved the colour, the 2-step tolerance below could not tell a
    // converted frame from a raw one, so the test needs a gap of more than 8.
    ASSERT_GT(Distance(raw, converted), 8);

    // The binary is copied under the name "Test", and its settings are written beside it as
    // saver/Test.002.
    const std::string program = tmp.MakeDir("saver") + "Test";
    std::filesystem::copy_file(IMAGESAVER_BINARY, program);
    // HOME and both XDG folders point into the temporary folder, so the program reads no settings
    // but the ones this test writes.
    const std::map<std::string, std::string> env = {{"HOME", tmp.MakeDir("home")},
                                                    {"XDG_CONFIG_HOME", tmp.Dir() + "config"},
                                                    {"XDG_RUNTIME_DIR", tmp.MakeDir("run")}};
    const struct {
        const char* Name;
        std::string Extra;
        gfx::TColor Want;
    } cases[] = {
        {"export, on by default", "", converted},
        {"export, off", "[Extra]\nColorManagement=0\n", raw},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The Extra text goes after the [Pictures] section; in the "off" case it adds an [Extra]
        // section that turns colour management off.
        tmp.Write("saver/Test.002", "[Set]\nImageInterval=1\nEffectSpeed=1\nRandomImage=0\n"
                                    "StetchImage=0\nBackgroundColor=0\nPlayMusic=0\n"
                                    "[Caption]\nPosition=0\n[Pictures]\n" +
                                        photo + "=1\n" + c.Extra);
        // Frames from the previous case are removed, or they would be listed and sorted together
        // with this case's frames.
        std::filesystem::remove_all(tmp.Path("frames"));
        testsupport::RunResult r =
            testsupport::RunProgram(program,
                                    {"--export", tmp.Path("frames") + "/", "--size", "64x48",
                                     "--seconds", "1", "--seed", "1"},
                                    env, tmp.MakeDir("scratch"));
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        std::vector<std::filesystem::path> frames;
        for (const auto& e : std::filesystem::directory_iterator(tmp.Path("frames")))
            frames.push_back(e.path());
        ASSERT_FALSE(frames.empty());
        // The frame whose name sorts last is sampled; a tolerance of 2 per channel allows for
        // rounding in the PNG path.
        std::sort(frames.begin(), frames.end());
        const gfx::Bitmap last = gfx::LoadPng(frames.back().string(), 0);
        EXPECT_LE(Distance(last.Pixel(W / 2, H / 2), c.Want), 2)
            << std::hex << last.Pixel(W / 2, H / 2) << " for " << c.Want;
    }

    // --render takes its two pictures from the command line and reads no settings file, so the
    // rendered frame is expected to be the converted colour.
    testsupport::RunResult r =
        testsupport::RunProgram(program,
                                {"--render", "--old", photo, "--new", photo, "--style", "5",
                                 "--progress", "100", "--out", tmp.Path("render.bmp")},
                                env, tmp.MakeDir("scratch"));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_LE(Distance(gfx::LoadBmp(tmp.Path("render.bmp")).Pixel(W / 2, H / 2), converted), 2);
}

} // namespace
