// JPEGs much larger than the control decode at a reduced scale that still covers the fitted
// size, then fit as before: same size, nearly the same pixels, and off unless asked for.

#include "gfx/Codecs.h"
#include "picture/Skivoscreen.h"
#include "platform/MainThread.h"
#include "support/ExifPictures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace exifpictures;

namespace {

// Smooth shading with some detail, like a photo.
gfx::Bitmap Shading(int w, int h) {
    gfx::Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y,
                       RGB(uint8_t(128 + 100 * std::sin(x * 0.02)),
                           uint8_t(128 + 100 * std::cos(y * 0.03)),
                           uint8_t(128 + 90 * std::sin((x + y) * 0.012))));
    return b;
}

double MeanDifference(const gfx::Bitmap& a, const gfx::Bitmap& b) {
    double sum = 0;
    for (size_t i = 0; i < a.ByteSize(); ++i)
        sum += std::abs(int(a.Bits()[i]) - int(b.Bits()[i]));
    return sum / double(a.ByteSize());
}

TEST(ScaledDecode, SmallestScaleThatStillCoversTheFit) {
    platform::SetMainThread();
    testsupport::TempFolder folder;
    const std::string path = folder.Path("big.jpg");
    WriteJpegWithApp1(path, Shading(800, 600), {}, 90);
    const struct {
        int BoxW, BoxH, WantW, WantH;
    } cases[] = {
        {100, 100, 100, 75},    // 1/8: the fit is 100 x 75
        {101, 76, 200, 150},    // one pixel wider needs 2/8
        {300, 500, 300, 225},   // 3/8 covers the 300 wide fit
        {800, 600, 800, 600},   // no smaller scale covers it
        {1600, 1200, 800, 600}, // enlarging never decodes smaller
        {0, 0, 800, 600},       // no box: full size
    };
    for (const auto& c : cases) {
        gfx::JpegDecoded d = gfx::LoadJpegEx(path, {.BoxWidth = c.BoxW, .BoxHeight = c.BoxH});
        EXPECT_EQ(d.Picture.Width(), c.WantW) << c.BoxW << " x " << c.BoxH;
        EXPECT_EQ(d.Picture.Height(), c.WantH) << c.BoxW << " x " << c.BoxH;
        EXPECT_EQ(d.FullWidth, 800);
        EXPECT_EQ(d.FullHeight, 600);
    }
    // Lying on its side, the box is turned with it: 600 x 800 upright into 75 x 100 is 1/8.
    const std::string side = folder.Path("side.jpg");
    WriteJpegWithApp1(side, Shading(800, 600), ExifBlock(6), 90);
    gfx::JpegDecoded d = gfx::LoadJpegEx(side, {.Orient = true, .BoxWidth = 75, .BoxHeight = 100});
    EXPECT_EQ(d.Picture.Width(), 75);
    EXPECT_EQ(d.Picture.Height(), 100);
    EXPECT_EQ(d.FullWidth, 600);
}

TEST(ScaledDecode, ControlFitsToTheSameSizeWithNearlyTheSamePixels) {
    platform::SetMainThread();
    testsupport::TempFolder folder;
    // 1200 x 800 divides by 8 and decodes at 2/8; 1201 x 799 would leave a partly filled
    // last column at every reduced scale, which shifts the fit, so it decodes whole.
    for (int odd = 0; odd < 2; ++odd) {
        const std::string path = folder.Path("big.jpg");
        WriteJpegWithApp1(path, Shading(1200 + odd, 800 - odd), {}, 90);
        gfx::Bitmap fitted[2];
        for (int fast = 0; fast < 2; ++fast) {
            pic::TSkivoscreen control;
            control.SetAutoSize(false);
            control.SetBounds(0, 0, 160, 120);
            control.FitToControl = true;
            control.LoadOptions.FastJpegDecode = fast != 0;
            control.LoadPictureFile(path);
            fitted[fast] = control.Picture().Bitmap();
            EXPECT_EQ(control.ContentRect.Width(), 160);
            EXPECT_EQ(control.ContentRect.Height(), 106);
        }
        ASSERT_EQ(fitted[0].Width(), fitted[1].Width());
        ASSERT_EQ(fitted[0].Height(), fitted[1].Height());
        if (odd) {
            EXPECT_TRUE(fitted[0] == fitted[1]);
        } else {
            EXPECT_LT(MeanDifference(fitted[0], fitted[1]), 1.0);
            EXPECT_FALSE(fitted[0] == fitted[1]) << "the reduced scale was not used";
        }
    }
    // Off by default: a control left alone decodes at full size.
    EXPECT_FALSE(pic::TLoadOptions{}.FastJpegDecode);
}

} // namespace
