/*
 * Checks gfx::LoadJpeg and related calls on files made with libjpeg through MakeJpeg. Smooth
 * pictures are compared with the encoder's samples under a tolerance. Noisy pictures must match,
 * byte for byte, a reference decode done here with the accurate integer DCT and fancy upsampling.
 * Further tests cover grey and inverted-CMYK input, LoadJpegBitmap keeping its target on failure,
 * and LoadJpegEx's FitTo result, which must equal DrawScaled applied to the whole decode.
 */
#include "support/CodecFixtures.h"

#include "gfx/Codecs.h"
#include "gfx/Draw.h"

#include <cstdlib>

using namespace codectest;

namespace {

// A smooth picture with a different ramp in each channel, so a swapped channel or a flipped
// row shows up well beyond JPEG's rounding.
Bytes SmoothRgb(int w, int h) {
    Bytes rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For the 40x24 test, red runs from 40 to 196 and green from 200 down to 57, while
            // blue stays at 90.
            rgb.push_back(uint8_t(40 + x * 160 / w));
            rgb.push_back(uint8_t(200 - y * 150 / h));
            rgb.push_back(uint8_t(90));
        }
    return rgb;
}

// Noise: every decoder setting (DCT, upsampling) changes some output byte.
Bytes NoisyRgb(int w, int h) {
    Bytes rgb;
    // A fixed seed keeps the noise the same on every run, so exact comparison is repeatable. Each
    // byte is bits 16 to 23 of the state.
    uint32_t seed = 12345;
    for (int i = 0; i < w * h * 3; ++i) {
        seed = seed * 1103515245 + 12345;
        rgb.push_back(uint8_t(seed >> 16));
    }
    return rgb;
}

// The slow, exact path libjpeg documents: plain RGB output, then swapped here.
gfx::Bitmap ReferenceDecode(const Bytes& jpeg) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    // Output settings must be set before jpeg_start_decompress, which fixes them.
    cinfo.out_color_space = JCS_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = TRUE;
    jpeg_start_decompress(&cinfo);
    gfx::Bitmap bmp(int(cinfo.output_width), int(cinfo.output_height));
    Bytes row(cinfo.output_width * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // The row number is read first because jpeg_read_scanlines advances output_scanline.
        int y = int(cinfo.output_scanline);
        JSAMPROW p = row.data();
        jpeg_read_scanlines(&cinfo, &p, 1);
        for (int x = 0; x < bmp.Width(); ++x)
            bmp.SetPixel(x, y, gfx::RGB(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return bmp;
}

// Largest difference of any channel between the decoded picture and the encoder's samples.
int MaxDifference(const gfx::Bitmap& bmp, const Bytes& rgb) {
    int worst = 0;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            TColor c = bmp.Pixel(x, y);
            // rgb must hold width x height x 3 bytes in row order, and the index is widened before
            // multiplying.
            const uint8_t* s = &rgb[(size_t(y) * bmp.Width() + x) * 3];
            worst =
                std::max({worst, std::abs(gfx::GetRValue(c) - s[0]),
                          std::abs(gfx::GetGValue(c) - s[1]), std::abs(gfx::GetBValue(c) - s[2])});
        }
    return worst;
}

} // namespace

TEST(CodecJpeg, SmoothPictureDecodesCloseToTheEncodersInput) {
    ScratchDir dir;
    const int w = 40, h = 24;
    Bytes rgb = SmoothRgb(w, h);
    std::string path =
        dir.Write("smooth.jpg", MakeJpeg({.Width = w, .Height = h, .Quality = 95, .Samples = rgb}));
    gfx::Bitmap bmp = gfx::LoadJpeg(path);
    ASSERT_EQ(bmp.Width(), w);
    ASSERT_EQ(bmp.Height(), h);
    EXPECT_LE(MaxDifference(bmp, rgb), 6);
}

// Chroma factors 1,1 give 4:4:4, 2,2 give 4:2:0 and 2,1 give 4:2:2. On noise, any DCT or
// upsampling choice other than the reference's changes some byte, so equality pins LoadJpeg's
// settings.
TEST(CodecJpeg, MatchesTheAccurateDecodeExactly) {
    struct Case {
        const char* Name;
        int H, V;
        bool Progressive;
    } cases[] = {{"4:4:4 baseline", 1, 1, false},
                 {"4:2:0 baseline", 2, 2, false},
                 {"4:2:2 progressive", 2, 1, true}};
    ScratchDir dir;
    // Odd sizes leave partial blocks at the right and bottom edges.
    const int w = 37, h = 29;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes jpeg = MakeJpeg({.Width = w,
                               .Height = h,
                               .Quality = 75,
                               .HSampling = c.H,
                               .VSampling = c.V,
                               .Progressive = c.Progressive,
                               .Samples = NoisyRgb(w, h)});
        gfx::Bitmap bmp = gfx::LoadJpeg(dir.Write("noise.jpg", jpeg));
        EXPECT_TRUE(bmp == ReferenceDecode(jpeg));
    }
}

TEST(CodecJpeg, GreyAndCmykBecomeRgb) {
    ScratchDir dir;
    const int w = 16, h = 8;
    Bytes grey, cmyk;
    for (int i = 0; i < w * h; ++i) {
        // Grey rises 10 per column, from 30 to 180. For CMYK, with K'=255 the expected RGB is just
        // the first three stored bytes.
        grey.push_back(uint8_t(30 + (i % w) * 10));
        // Adobe-style inverted CMYK for a flat orange: C'=R, M'=G, Y'=B with no black (K'=255).
        cmyk.insert(cmyk.end(), {230, 120, 40, 255});
    }
    Bytes expectedGrey, expectedOrange;
    for (uint8_t g : grey)
        expectedGrey.insert(expectedGrey.end(), {g, g, g});
    for (int i = 0; i < w * h; ++i)
        expectedOrange.insert(expectedOrange.end(), {230, 120, 40});

    gfx::Bitmap g = gfx::LoadJpeg(dir.Write("grey.jpg", MakeJpeg({.Width = w,
                                                                  .Height = h,
                                                                  .Components = 1,
                                                                  .Space = JCS_GRAYSCALE,
                                                                  .Quality = 95,
                                                                  .Samples = grey})));
    EXPECT_LE(MaxDifference(g, expectedGrey), 4);
    for (int x = 0; x < w; ++x) {
        // Greyscale must decode with equal red, green and blue, checked here along row 3.
        TColor c = g.Pixel(x, 3);
        EXPECT_TRUE(gfx::GetRValue(c) == gfx::GetGValue(c) &&
                    gfx::GetGValue(c) == gfx::GetBValue(c));
    }

    gfx::Bitmap c = gfx::LoadJpeg(dir.Write("cmyk.jpg", MakeJpeg({.Width = w,
                                                                  .Height = h,
                                                                  .Components = 4,
                                                                  .Space = JCS_CMYK,
                                                                  .Quality = 95,
                                                                  .Samples = cmyk})));
    EXPECT_LE(MaxDifference(c, expectedOrange), 4);
}

TEST(CodecJpeg, LoadJpegBitmapReplacesTheTargetOnlyOnSuccess) {
    ScratchDir dir;
    const int w = 9, h = 7;
    std::string good =
        dir.Write("good.jpg", MakeJpeg({.Width = w, .Height = h, .Samples = SmoothRgb(w, h)}));
    // SOI and an APP0 segment that claims 16 bytes but ends after two, so decoding must fail.
    std::string bad = dir.Write("bad.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'});

    gfx::Bitmap target(3, 3, Teal);
    gfx::Bitmap before = target;
    // The failure throws and leaves the 3x3 Teal target as it was.
    EXPECT_THROW(gfx::LoadJpegBitmap(bad, target), std::runtime_error);
    EXPECT_TRUE(target == before);

    gfx::LoadJpegBitmap(good, target);
    EXPECT_TRUE(target == gfx::LoadJpeg(good));
    // On success the target takes the decoded 9x7 size.
    EXPECT_EQ(target.Width(), w);
}

// A picture fitted while it decodes has the pixels of the whole decoded picture fitted after:
// shrinking, enlarging, very wide and very tall pictures (whose rows pass through the decoder's
// ring many times, or need more rows for one fitted row than the ring usually holds).
TEST(CodecJpeg, FittedWhileDecodingMatchesFittingTheWholePicture) {
    // The last case draws 40 rows from 12000, so each fitted row covers 300 source rows.
    struct Case {
        int W, H, FitW, FitH;
        bool Progressive;
    } cases[] = {{1280, 960, 640, 480, false},  {1200, 1000, 1500, 1250, false},
                 {4000, 300, 1920, 144, false}, {250, 5000, 54, 1080, false},
                 {1101, 1000, 1000, 908, true}, {100, 12000, 1, 40, false}};
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " to " +
                     std::to_string(c.FitW) + "x" + std::to_string(c.FitH));
        const std::string path = dir.Write("noise.jpg", MakeJpeg({.Width = c.W,
                                                                  .Height = c.H,
                                                                  .Quality = 80,
                                                                  .HSampling = 2,
                                                                  .VSampling = 2,
                                                                  .Progressive = c.Progressive,
                                                                  .Samples = NoisyRgb(c.W, c.H)}));
        gfx::JpegDecodeOptions options;
        int askedW = 0, askedH = 0;
        // The callback records the size it is offered, which must be the full picture's size, and
        // returns the case's fit size.
        options.FitTo = [&](int w, int h, int& fitW, int& fitH) {
            askedW = w;
            askedH = h;
            fitW = c.FitW;
            fitH = c.FitH;
            return true;
        };
        const gfx::JpegDecoded fitted = gfx::LoadJpegEx(path, options);
        EXPECT_EQ(askedW, c.W);
        EXPECT_EQ(askedH, c.H);
        ASSERT_TRUE(fitted.Fitted);
        gfx::Bitmap expected(c.FitW, c.FitH);
        // The reference is the full decode scaled into FitW x FitH by one DrawScaled call.
        gfx::DrawScaled(expected, expected.Bounds(), gfx::LoadJpeg(path));
        EXPECT_TRUE(fitted.Picture == expected);
    }
}
