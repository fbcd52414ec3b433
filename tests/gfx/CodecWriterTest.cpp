/*
 * Checks that gfx::SavePng and gfx::SaveBmp write files that other readers accept, using a 5x3
 * bitmap whose pixels all differ. It also checks that failed saves throw std::runtime_error and
 * leave no file.
 */
#include "support/CodecFixtures.h"

#include "gfx/Codecs.h"

using namespace codectest;

namespace {

// Five pixels wide, so a 24-bit row needs a pad byte; every pixel different.
gfx::Bitmap Sample() {
    gfx::Bitmap bmp(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            bmp.SetPixel(x, y, gfx::RGB(uint8_t(x * 50), uint8_t(y * 100), uint8_t(200 - x - y)));
    return bmp;
}

} // namespace

TEST(CodecWriters, PngReadsBackThroughLibpng) {
    ScratchDir dir;
    gfx::Bitmap bmp = Sample();
    std::string path = dir.Path("out.png");
    gfx::SavePng(bmp, path);

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    // An opaque bitmap is written without an alpha channel.
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    // BGR lets libpng decode straight into the bitmap's buffer, row by row at its stride.
    image.format = PNG_FORMAT_BGR;
    gfx::Bitmap back(int(image.width), int(image.height));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.Bits(), int(back.Stride()), nullptr))
        << image.message;
    EXPECT_TRUE(back == bmp);
}

TEST(CodecWriters, BmpIsBottomUpPaddedAndReadsBack) {
    ScratchDir dir;
    gfx::Bitmap bmp = Sample();
    std::string path = dir.Path("out.bmp");
    gfx::SaveBmp(bmp, path);

    Bytes file = ReadAll(path);
    const size_t rowBytes = 16; // 15 bytes of pixels and one pad byte
    // 54 header bytes (14 file, 40 info) followed by three 16-byte rows.
    ASSERT_EQ(file.size(), 54 + rowBytes * 3);
    EXPECT_EQ(file[28], 24); // bits per pixel
    EXPECT_EQ(file[30], 0);  // uncompressed
    // The first stored row is the bottom one.
    TColor firstStored = gfx::RGB(file[56], file[55], file[54]);
    EXPECT_EQ(firstStored, bmp.Pixel(0, 2));
    EXPECT_TRUE(gfx::LoadBmp(path) == bmp);
}

TEST(CodecWriters, FailuresLeaveNoFile) {
    ScratchDir dir;
    std::string missingFolder = dir.Path("no/such/folder/out");
    EXPECT_THROW(gfx::SavePng(Sample(), missingFolder + ".png"), std::runtime_error);
    EXPECT_THROW(gfx::SaveBmp(Sample(), missingFolder + ".bmp"), std::runtime_error);
    // An empty bitmap also throws, and afterwards neither empty file may exist.
    EXPECT_THROW(gfx::SavePng(gfx::Bitmap(), dir.Path("empty.png")), std::runtime_error);
    EXPECT_THROW(gfx::SaveBmp(gfx::Bitmap(), dir.Path("empty.bmp")), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("empty.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("empty.bmp")));
}
