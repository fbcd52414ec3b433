// Faults the fuzz targets (fuzz/) found, each kept here as a fixture of the ordinary suite.
#include "base/Sanitizers.h"
#include "gfx/Codecs.h"
#include "gfx/ColorProfile.h"
#include "gfx/Heif.h"
#include "gfx/Webp.h"
#include "platform/DirSearch.h"
#include "platform/IniFile.h"
#include "support/CodecFixtures.h"
#include "support/JpegWriter.h"
#include "support/SettingsFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The bytes of address space this process has mapped.
[[maybe_unused]] rlim_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * rlim_t(sysconf(_SC_PAGESIZE));
}

// A star in a mask met a star in a name and was taken as a literal character, so "*.jpg"
// missed a picture named "*x.jpg" (a legal name on Linux) and "*" missed "*.n".
TEST(FuzzFindings, AStarInTheMaskIsAWildcardEvenAgainstAStarInTheName) {
    const struct {
        const char *Name, *Mask;
        bool Expected;
    } cases[] = {
        {"*.n", "*", true},        {"*x.jpg", "*.jpg", true}, {"a*b.jpg", "a*.jpg", true},
        {"**", "*", true},         {"*", "*.*", true},        {"x*", "?*", true},
        {"*.jpg", "*.gif", false}, {"*", "?", true},          {"*", "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::MatchesMask(c.Name, c.Mask), c.Expected) << c.Name << " " << c.Mask;
}

// A value with blanks at either end, or in quotes of its own, lost them when written: reading
// drops blanks around a value and one pair of quotes. The shipped sample's caption prefix
// "Sample - " lost its last blank with every save.
TEST(FuzzFindings, WrittenValuesReadBackExactly) {
    testsupport::TempFolder tmp;
    platform::TIniFile ini(tmp.Path("a.ini"));
    for (const std::string value : {"Holiday: ", " leading", "\tboth\t", "\"quoted\"", "'single'",
                                    "\"", "\"open", "' x '", "\"\"", " ", "plain text", ""}) {
        ini.WriteString("Set", "Key", value);
        EXPECT_EQ(ini.ReadString("Set", "Key", "?"), value) << "[" << value << "]";
    }
    // Values that need nothing stay as they were written, unquoted.
    ini.WriteString("Set", "Key", "plain text");
    EXPECT_NE(testsupport::ReadFile(tmp.Path("a.ini")).find("Key=plain text\n"), std::string::npos);
}

// A key added to a section whose last line ends the file with a lone carriage return (no line
// feed) was put on that same line, so it became part of the value before it.
TEST(FuzzFindings, AKeyAddedAfterAnUnterminatedLastLineStartsALineOfItsOwn) {
    testsupport::TempFolder tmp;
    for (const std::string text : {"[Set]\r\nA=x\r", "[Set]\nA=x", "[Set]\r\nA=x\r\n", "[Set]\r"}) {
        const std::string path = tmp.Write("a.ini", text);
        platform::TIniFile ini(path);
        ini.WriteString("Set", "B", "y");
        platform::TIniFile again(path);
        EXPECT_EQ(again.ReadString("Set", "A", "-"),
                  text.find("A=") == std::string::npos ? "-" : "x")
            << testing::PrintToString(text);
        EXPECT_EQ(again.ReadString("Set", "B", "-"), "y") << testing::PrintToString(text);
    }
}

// A JPEG header of a few hundred bytes naming a picture of hundreds of megapixels made the
// reader clear a bitmap of that size before finding the data missing. Flat pictures, which
// compress best, still load at sizes their bytes can hold.
TEST(FuzzFindings, AShortJpegNamingAHugeSizeIsRefusedBeforeAllocating) {
    const std::string fixture = std::string(IMAGESAVER_SOURCE_DIR) +
                                "/tests/reliability/fixtures/jpeg-claims-huge-size.jpg";
    try {
        gfx::LoadJpeg(fixture);
        ADD_FAILURE() << "decoded";
    } catch (const std::runtime_error& e) {
        // Refused on its header, not after trying to decode rows.
        EXPECT_NE(std::string(e.what()).find("too short"), std::string::npos) << e.what();
    }
    testsupport::TempFolder tmp;
    for (int side : {8, 640, 2000}) {
        const std::string path = tmp.Path("flat.jpg");
        testsupport::WriteJpeg(path, gfx::Bitmap(side, side, gfx::RGB(90, 90, 90)), 50, false);
        EXPECT_EQ(gfx::LoadJpeg(path).Width(), side);
    }
}

// A 675-byte HEIF file whose picture is put together from a grid: its size property says
// 24 x 16, the grid's own description 24950 x 34609, and the decoder allocated gigabytes for
// the latter. The grid's size is now held to the pixel limit before anything is decoded.
// The second file (871 bytes, 58624 x 59647) gives its item locations an extent index that
// the decoder passes over, so the grid is only found when the locations are read without it.
// In the third (677 bytes) the grid's description starts one byte into the item data box and
// runs a byte past its end: the decoder reads on into the next box and finds 59621 x 23808.
//
// A decode that gets through is refused afterwards by the picture's size as well, so only a bound
// on memory tells "before" from "after": each load runs in a child whose address space may grow
// by 512 MB. The sanitizers reserve terabytes of address space up front, so there the bound is
// left out and only the refusal is checked.
TEST(FuzzFindings, AHeifGridNamingGigapixelsIsRefusedBeforeDecoding) {
    enum Outcome { Refused = 10, OtherError, OutOfMemory, Decoded };
    for (const char* name :
         {"heif-grid-claims-gigapixels.heic", "heif-grid-hidden-behind-an-extent-index.heic",
          "heif-grid-description-read-past-its-box.heic"}) {
        const std::string fixture =
            std::string(IMAGESAVER_SOURCE_DIR) + "/tests/reliability/fixtures/" + name;
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
#if !defined(IMAGESAVER_ASAN) && !defined(IMAGESAVER_TSAN)
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = AddressSpaceInUse() + (512u << 20);
            setrlimit(RLIMIT_AS, &limit);
#endif
            try {
                gfx::LoadHeif(fixture, 0);
                _exit(Decoded);
            } catch (const gfx::PictureTooLarge&) {
                _exit(Refused);
            } catch (const std::bad_alloc&) {
                _exit(OutOfMemory);
            } catch (...) {
                _exit(OtherError);
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << name << ": wait status " << status;
        static const char* const outcomes[] = {"refused", "another error", "out of memory",
                                               "decoded"};
        const int outcome = WEXITSTATUS(status);
        EXPECT_EQ(outcome, Refused)
            << name << ": "
            << (outcome >= Refused && outcome <= Decoded ? outcomes[outcome - Refused]
                                                         : "unexpected exit");
    }
}

// The same for a GIF whose first frame names 16000 x 16000 pixels in 31 bytes: its canvas was
// cleared before the data was found missing. A large logical screen around a small frame is a
// real picture whatever its file size, and so is a large flat frame.
TEST(FuzzFindings, AShortGifNamingAHugeFrameIsRefusedBeforeAllocating) {
    using namespace codectest;
    const std::string fixture = std::string(IMAGESAVER_SOURCE_DIR) +
                                "/tests/reliability/fixtures/gif-claims-huge-frame.gif";
    try {
        gfx::LoadGif(fixture, Black);
        ADD_FAILURE() << "decoded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("too short"), std::string::npos) << e.what();
    }
    ScratchDir dir;
    const GifFrame dot{5, 7, 1, 1, false, {}, -1, Bytes{1}};
    const gfx::Bitmap screen =
        gfx::LoadGif(dir.Write("screen.gif", MakeGif({3000, 2000, {Black, Red}, {dot}})), Blue);
    EXPECT_EQ(screen.Width(), 3000);
    EXPECT_EQ(screen.Height(), 2000);
    EXPECT_EQ(screen.Pixel(5, 7), Red);
    EXPECT_EQ(screen.Pixel(2999, 1999), Blue);
    const GifFrame flat{0, 0, 2000, 2000, false, {}, -1, Bytes(2000 * 2000, 1)};
    const Bytes flatGif = MakeGif({2000, 2000, {Black, Red}, {flat}});
    EXPECT_EQ(gfx::LoadGif(dir.Write("flat.gif", flatGif), Blue).Pixel(1999, 1999), Red);
}

class FuzzFindingsSettings : public SettingsFixture {};

TEST_F(FuzzFindingsSettings, TheSampleSaverSurvivesASaveUnchanged) {
    WriteSettings(testsupport::ReadFile(std::string(IMAGESAVER_SOURCE_DIR) + "/data/Sample.002"));
    settings::LoadSettings();
    const std::string loaded = Record();
    ASSERT_NE(loaded.find("AddtionalText=Sample - \n"), std::string::npos);
    settings::SaveSettings();
    settings::SaverSetting = settings::TSaverSetting{};
    settings::SaverSetting.PictureList = settings::ResetList(nullptr);
    settings::SaverSetting.MusicList = settings::ResetList(nullptr);
    settings::SaverSetting.FlashList = settings::ResetList(nullptr);
    settings::SaverSetting.VideoList = settings::ResetList(nullptr);
    settings::SaverSetting.WebList = settings::ResetList(nullptr);
    settings::SaverSetting.TempImageFile = settings::ProgramDir + "tempimagefile";
    settings::LoadSettings();
    EXPECT_EQ(Record(), loaded);
}

// An embedded profile that names a colour space lcms2 has no name for was kept in a variable
// of lcms2's enumeration, whose values it cannot hold. Such a profile is unusable: the
// picture is shown as decoded, whether it decodes at all or is refused.
TEST(FuzzFindings, AProfileNamingAnUnknownColourSpaceLeavesThePictureUnconverted) {
    const std::string bytes = testsupport::ReadFile(
        std::string(IMAGESAVER_SOURCE_DIR) +
        "/tests/reliability/fixtures/webp-profile-names-an-unknown-colour-space.webp");
    ASSERT_FALSE(bytes.empty());
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    gfx::ColorOptions managed;
    managed.Manage = true;
    try {
        gfx::Bitmap plain = gfx::DecodeWebp(data, bytes.size(), gfx::RGB(1, 2, 3));
        EXPECT_TRUE(gfx::DecodeWebpProfiled(data, bytes.size(), gfx::RGB(1, 2, 3), managed) ==
                    plain);
    } catch (const std::runtime_error&) {
        EXPECT_THROW(gfx::DecodeWebpProfiled(data, bytes.size(), gfx::RGB(1, 2, 3), managed),
                     std::runtime_error);
    }
}

} // namespace
