// Bars filled with the picture itself: the picture stays as it is, the bars carry its
// colours blurred and darkened, and a picture that fills the screen shows no trace of it.

#include "gfx/BlurredCover.h"
#include "gfx/Codecs.h"
#include "picture/Skivoscreen.h"
#include "platform/MainThread.h"
#include "settings/ExtraSettings.h"
#include "settings/SaverSetting.h"
#include "show/FullscreenFormP.h"
#include "support/ExifPictures.h"

#include <gtest/gtest.h>

using namespace exifpictures;

namespace {

int Channel(TColor c, int shift) {
    return int((c >> shift) & 255);
}

TEST(BlurredBars, BarsCarryThePicturesColoursDarkenedAndThePictureStays) {
    platform::SetMainThread();
    testsupport::TempFolder folder;
    // 64 x 32, red on the left half, green on the right: on a 64 x 64 screen the bars are
    // above and below it.
    gfx::Bitmap picture(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            picture.SetPixel(x, y, x < 32 ? Red : Green);
    std::string path = folder.Path("p.bmp");
    gfx::SaveBmp(picture, path);

    pic::TSkivoscreen control;
    control.SetAutoSize(false);
    control.SetBounds(0, 0, 64, 64);
    control.FitToControl = true;
    control.Color = White;
    control.BackdropMode = pic::TBackdropMode::BlurredPicture;
    control.LoadPictureFile(path);
    const gfx::Bitmap& shown = control.Picture().Bitmap();
    ASSERT_EQ(shown.Width(), 64);
    ASSERT_EQ(shown.Height(), 64);
    // The picture itself, untouched, in the middle.
    for (int x : {0, 31, 32, 63})
        for (int y : {16, 47})
            EXPECT_EQ(shown.Pixel(x, y), x < 32 ? Red : Green) << x << "," << y;
    // The bars: reddish on the left, greenish on the right, darker than the picture, and
    // never the plain colour.
    for (int y : {2, 61}) {
        TColor left = shown.Pixel(4, y), right = shown.Pixel(59, y);
        EXPECT_GT(Channel(left, 0), 60) << y;
        EXPECT_LT(Channel(left, 0), 140) << y;
        EXPECT_LT(Channel(left, 8), 30) << y;
        EXPECT_GT(Channel(right, 8), 60) << y;
        EXPECT_LT(Channel(right, 8), 140) << y;
        EXPECT_LT(Channel(right, 0), 30) << y;
        EXPECT_EQ(Channel(left, 16), 0) << y;
    }
    // Blurred: the seam between the halves is soft in the bars.
    TColor middle = shown.Pixel(32, 2);
    EXPECT_GT(Channel(middle, 0), 10);
    EXPECT_GT(Channel(middle, 8), 10);
}

TEST(BlurredBars, CoverHandlesEveryShape) {
    const struct {
        int PW, PH, W, H;
    } cases[] = {{1, 1, 100, 60}, {500, 2, 64, 64}, {2, 500, 64, 64}, {64, 64, 1, 1}, {3, 3, 7, 5}};
    for (const auto& c : cases) {
        gfx::Bitmap p(c.PW, c.PH, RGB(200, 100, 50));
        gfx::Bitmap b = gfx::BlurredCover(p, c.W, c.H);
        ASSERT_EQ(b.Width(), c.W);
        ASSERT_EQ(b.Height(), c.H);
        // A flat picture gives a flat, darkened cover everywhere.
        for (int y = 0; y < c.H; y += std::max(1, c.H / 5))
            for (int x = 0; x < c.W; x += std::max(1, c.W / 5))
                EXPECT_EQ(b.Pixel(x, y), RGB(89, 44, 22)) << c.PW << "x" << c.PH << " at " << x;
    }
    EXPECT_TRUE(gfx::BlurredCover(gfx::Bitmap(), 4, 4) == gfx::Bitmap(4, 4, 0));
}

TEST(BlurredBars, SettingTurnsItOnForTheShowButNotThePreview) {
    platform::SetMainThread();
    settings::SaverSetting = settings::TSaverSetting{};
    settings::SaverSetting.PictureList = std::make_shared<settings::TStringList>();
    settings::SaverSetting.Back_Mode_UseColor = true;
    for (bool on : {false, true})
        for (bool preview : {false, true}) {
            settings::ExtraSetting.BlurredBars = on;
            show::TRunSkivoscreen driver(nullptr, preview);
            EXPECT_EQ(driver.Viewer->BackdropMode, on && !preview
                                                       ? pic::TBackdropMode::BlurredPicture
                                                       : pic::TBackdropMode::None)
                << on << preview;
        }
    settings::ExtraSetting = settings::TExtraSetting{};
}

} // namespace
