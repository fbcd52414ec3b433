// Photos turned upright by their EXIF orientation, in the decoder and through the control,
// and EXIF blocks that are broken in every way a file can break them.

#include "gfx/Codecs.h"
#include "gfx/Exif.h"
#include "picture/Skivoscreen.h"
#include "platform/MainThread.h"
#include "support/ExifPictures.h"

#include <gtest/gtest.h>

using namespace exifpictures;

namespace {

// The colour at the middle of each quarter: top left, top right, bottom left, bottom right.
struct Corners {
    TColor TL, TR, BL, BR;
};

Corners CornersOf(const gfx::Bitmap& b) {
    int w = b.Width(), h = b.Height();
    return {b.Pixel(w / 4, h / 4), b.Pixel(3 * w / 4, h / 4), b.Pixel(w / 4, 3 * h / 4),
            b.Pixel(3 * w / 4, 3 * h / 4)};
}

bool Near(TColor a, TColor b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 6)
            return false;
    return true;
}

void ExpectCorners(const gfx::Bitmap& b, const Corners& want, const std::string& what) {
    Corners got = CornersOf(b);
    EXPECT_TRUE(Near(got.TL, want.TL) && Near(got.TR, want.TR) && Near(got.BL, want.BL) &&
                Near(got.BR, want.BR))
        << what << ": got " << std::hex << got.TL << " " << got.TR << " " << got.BL << " "
        << got.BR;
}

struct OrientationCase {
    int Orientation;
    Corners Want; // of the 48 x 32 quarters picture after turning
};

// Stored: red, green on top; blue, white below.
const OrientationCase OrientationCases[] = {
    {1, {Red, Green, Blue, White}}, // upright
    {2, {Green, Red, White, Blue}}, // mirrored left to right
    {3, {White, Blue, Green, Red}}, // upside down
    {4, {Blue, White, Red, Green}}, // mirrored top to bottom
    {5, {Red, Blue, Green, White}}, // mirrored along the diagonal
    {6, {Blue, Red, White, Green}}, // turned a quarter clockwise
    {7, {White, Green, Blue, Red}}, // mirrored along the other diagonal
    {8, {Green, White, Red, Blue}}, // turned a quarter anticlockwise
};

class ExifOrientationTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetMainThread(); }
    testsupport::TempFolder Folder;
};

TEST_F(ExifOrientationTest, EveryOrientationStandsUprightInDecoderAndControl) {
    for (bool bigEndian : {false, true})
        for (const OrientationCase& c : OrientationCases) {
            std::string what =
                "orientation " + std::to_string(c.Orientation) + (bigEndian ? " MM" : " II");
            std::string path = Folder.Path("o" + std::to_string(c.Orientation) + ".jpg");
            WriteJpegWithApp1(path, Quarters(), ExifBlock(c.Orientation, bigEndian));
            bool swapped = c.Orientation >= 5;

            gfx::JpegDecoded d = gfx::LoadJpegEx(path, {.Orient = true});
            ASSERT_EQ(d.Picture.Width(), swapped ? 32 : 48) << what;
            ASSERT_EQ(d.Picture.Height(), swapped ? 48 : 32) << what;
            EXPECT_EQ(d.FullWidth, d.Picture.Width()) << what;
            ExpectCorners(d.Picture, c.Want, what);

            // The control (show, preview, --render and --gallery all load through it).
            pic::TSkivoscreen control;
            pic::TPicture target;
            control.LoadPictureInto(target, path);
            ExpectCorners(target.Bitmap(), c.Want, what + " in the control");

            // Turned off, the picture stays as stored.
            control.LoadOptions.AutoOrient = false;
            control.LoadPictureInto(target, path);
            ASSERT_EQ(target.Width(), 48) << what;
            ExpectCorners(target.Bitmap(), OrientationCases[0].Want, what + " off");
        }
}

TEST_F(ExifOrientationTest, TurnedBeforeFittingSoPortraitsFitByTheirHeight) {
    // A 96 x 64 photo stored on its side fits a 48 x 48 control as 32 x 48, not 48 x 32.
    std::string path = Folder.Path("side.jpg");
    WriteJpegWithApp1(path, Quarters(96, 64), ExifBlock(6));
    pic::TSkivoscreen control;
    control.SetAutoSize(false);
    control.SetBounds(0, 0, 48, 48);
    control.FitToControl = true;
    control.LoadPictureFile(path);
    EXPECT_EQ(control.ContentRect.Width(), 32);
    EXPECT_EQ(control.ContentRect.Height(), 48);
}

TEST_F(ExifOrientationTest, BrokenExifNeverStopsThePicture) {
    Bytes good = ExifBlock(6);
    auto with = [&](size_t pos, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(pos));
        return b;
    };
    // Offsets count from the TIFF header, 6 bytes into the block.
    const struct {
        const char* Name;
        Bytes Block;
    } cases[] = {
        {"not exif", with(0, {'E', 'x', 'i', 'X'})},
        {"unknown byte order", with(6, {'I', 'M'})},
        {"wrong magic number", with(8, {43})},
        {"directory beyond the end", with(10, {0xF0, 0xFF, 0xFF, 0x7F})},
        {"no entries", with(14, {0, 0})},
        {"orientation 0", with(24, {0})},
        {"orientation 9", with(24, {9})},
        {"orientation 65535", with(24, {0xFF, 0xFF})},
        {"orientation stored as text", with(18, {2})},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 9)},
        {"cut inside the entry", Bytes(good.begin(), good.begin() + 20)},
        {"empty", Bytes{'E', 'x', 'i', 'f', 0, 0}},
    };
    for (const auto& c : cases) {
        gfx::ExifInfo info = gfx::ParseExif(c.Block.data(), c.Block.size());
        EXPECT_EQ(info.Orientation, 1) << c.Name;
        std::string path = Folder.Path("bad.jpg");
        WriteJpegWithApp1(path, Quarters(), c.Block);
        gfx::JpegDecoded d = gfx::LoadJpegEx(path, {.Orient = true});
        ASSERT_EQ(d.Picture.Width(), 48) << c.Name;
        ExpectCorners(d.Picture, OrientationCases[0].Want, c.Name);
    }
    // A count far beyond the block, and every length of a cut block: no hang, no crash.
    Bytes huge = with(14, {0xFF, 0xFF});
    gfx::ParseExif(huge.data(), huge.size());
    for (size_t n = 0; n <= good.size(); ++n)
        gfx::ParseExif(good.data(), n);
}

TEST_F(ExifOrientationTest, DateTakenIsReadFromTheExifDirectory) {
    std::string path = Folder.Path("dated.jpg");
    WriteJpegWithApp1(path, Quarters(), ExifBlock(8, true, "2021:07:04 09:30:15"));
    gfx::ExifInfo info = gfx::ReadJpegExif(path);
    EXPECT_EQ(info.Orientation, 8);
    EXPECT_EQ(info.DateTimeOriginal, "2021:07:04 09:30:15");
    // Junk where the date should be is no date.
    WriteJpegWithApp1(path, Quarters(), ExifBlock(1, false, "2021:07:04 <script>"));
    EXPECT_EQ(gfx::ReadJpegExif(path).DateTimeOriginal, "");
    EXPECT_EQ(gfx::ReadJpegExif(Folder.Path("missing.jpg")).DateTimeOriginal, "");
}

} // namespace
