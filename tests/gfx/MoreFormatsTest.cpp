// PNG, WebP, HEIC and TIFF pictures: read with transparency over the background when the
// setting asks for them, refused as before when it does not, listed from folders only then,
// and bad files of each kind rejected without harm.

#include "gfx/Heif.h"
#include "gfx/PngRead.h"
#include "gfx/Tiff.h"
#include "gfx/Webp.h"
#include "picture/Skivoscreen.h"
#include "platform/MainThread.h"
#include "settings/ExtraSettings.h"
#include "settings/MediaLists.h"
#include "support/ExifPictures.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cstring>
#include <functional>

using namespace exifpictures;

namespace {

// Each side is 64, so each quarter is 32 x 32 and the probes at 8 and 56 fall well inside one
// quarter each.
constexpr int W = 64, H = 64;
// The top-left probe must come back as exactly this colour, because that quarter is fully
// transparent and the decoders have to blend it over the colour they are given.
constexpr TColor Background = RGB(0, 0, 200);

// Quarters as straight RGBA, with the top-left quarter fully transparent.
Bytes QuarterRgba() {
    // Rows run top to bottom at 4 bytes a pixel in R, G, B, A order, so one row is W * 4 = 256
    // bytes with no padding; every encoder below relies on that stride.
    gfx::Bitmap q = Quarters(W, H);
    Bytes rgba;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            TColor c = q.Pixel(x, y);
            // Only pixels with both x and y below 32 get alpha 0; every other pixel is opaque, so
            // blending leaves its colour unchanged.
            bool clear = x < W / 2 && y < H / 2;
            rgba.insert(rgba.end(), {gfx::GetRValue(c), gfx::GetGValue(c), gfx::GetBValue(c),
                                     uint8_t(clear ? 0 : 255)});
        }
    return rgba;
}

void WritePng(const std::string& path) {
    Bytes rgba = QuarterRgba();
    png_image image;
    // The simplified libpng API needs a zeroed png_image with its version set before any write.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = W;
    image.height = H;
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 lets libpng work out the stride from width and format, which matches the
    // packed rows from QuarterRgba.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr));
}

void WriteWebp(const std::string& path) {
    Bytes rgba = QuarterRgba();
    uint8_t* out = nullptr;
    // WebPEncodeLosslessRGBA returns 0 on failure, and being lossless is why WebP's tolerance is
    // 0; the buffer it allocates must go back through WebPFree.
    size_t size = WebPEncodeLosslessRGBA(rgba.data(), W, H, W * 4, &out);
    ASSERT_GT(size, 0u);
    WriteBytes(path, Bytes(out, out + size));
    WebPFree(out);
}

void WriteHeic(const std::string& path) {
    Bytes rgba = QuarterRgba();
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code,
              heif_error_Ok);
    // HEVC is lossy even at quality 95, which is why HEIC alone gets a tolerance of 24 per
    // channel.
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image* image = nullptr;
    heif_image_create(W, H, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image);
    heif_image_add_plane(image, heif_channel_interleaved, W, H, 8);
    int stride = 0;
    // The plane's stride may be wider than W * 4, so rows are copied one at a time at that stride
    // rather than in a single block.
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < H; ++y)
        std::memcpy(plane + size_t(y) * size_t(stride), rgba.data() + size_t(y) * W * 4, W * 4);
    ASSERT_EQ(heif_context_encode_image(ctx, image, encoder, nullptr, nullptr).code, heif_error_Ok);
    ASSERT_EQ(heif_context_write_to_file(ctx, path.c_str()).code, heif_error_Ok);
    // The image, the encoder and the context are each released separately once the file is
    // written.
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
}

void WriteTiff(const std::string& path) {
    Bytes rgba = QuarterRgba();
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    // Unassociated alpha marks the colour as not premultiplied, matching the straight RGBA rows
    // written below.
    uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(W));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(H));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    // With 16 rows per strip, the 64 rows make four LZW strips, so the decoder has to join several
    // strips.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Scanlines go out in order, which compressed TIFF writing requires.
    for (int y = 0; y < H; ++y)
        TIFFWriteScanline(tif, rgba.data() + size_t(y) * W * 4, uint32_t(y), 0);
    TIFFClose(tif);
}

struct Format {
    const char* Name;
    const char* Extension;
    std::function<void(const std::string&)> Write;
    // Decode takes the raw bytes, their length and the background colour that transparent pixels
    // are blended over.
    std::function<gfx::Bitmap(const uint8_t*, size_t, TColor)> Decode;
    int Tolerance; // lossy formats
};

const Format Formats[] = {
    {"PNG", ".png", WritePng, gfx::DecodePng, 0},
    {"WebP", ".webp", WriteWebp, gfx::DecodeWebp, 0},
    {"HEIC", ".heic", WriteHeic, gfx::DecodeHeif, 24},
    {"TIFF", ".tif", WriteTiff, gfx::DecodeTiff, 0},
};

// Only the low three bytes are compared, and a difference equal to the tolerance still passes; for
// example, 24 passes for HEIC but 25 fails.
bool Near(TColor a, TColor b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance)
            return false;
    return true;
}

class MoreFormatsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetMainThread(); }
    // ExtraSetting is global, so it is reset here so that turning MoreFormats on in one test
    // cannot leak into the next.
    void TearDown() override { settings::ExtraSetting = settings::TExtraSetting{}; }
    testsupport::TempFolder Folder;
};

TEST_F(MoreFormatsTest, ReadWithTransparencyOverTheBackgroundOnlyWhenAsked) {
    for (const Format& f : Formats) {
        std::string path = Folder.Path(std::string("picture") + f.Extension);
        f.Write(path);
        pic::TSkivoscreen control;
        control.Color = Background;
        pic::TPicture target;
        // Off: the refusal every other unknown extension gets.
        try {
            // With MoreFormats off, the load must throw, and its message must be word for word the
            // one every unknown extension gets.
            control.LoadPictureInto(target, path);
            ADD_FAILURE() << f.Name << " read while off";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Unknown picture file extension (") + f.Extension + ")");
        }
        // The same control and target are reused; only this option changes between the two loads.
        control.LoadOptions.MoreFormats = true;
        control.LoadPictureInto(target, path);
        const gfx::Bitmap& b = target.Bitmap();
        ASSERT_EQ(b.Width(), W) << f.Name;
        ASSERT_EQ(b.Height(), H) << f.Name;
        const struct {
            int X, Y;
            TColor Want;
        } probes[] = {{8, 8, Background}, {56, 8, Green}, {8, 56, Blue}, {56, 56, White}};
        for (const auto& p : probes)
            EXPECT_TRUE(Near(b.Pixel(p.X, p.Y), p.Want, f.Tolerance))
                << f.Name << " at " << p.X << "," << p.Y << ": " << std::hex << b.Pixel(p.X, p.Y);
    }
}

TEST_F(MoreFormatsTest, BadFilesOfEachKindAreRefusedWithoutHarm) {
    for (const Format& f : Formats) {
        std::string path = Folder.Path(std::string("good") + f.Extension);
        f.Write(path);
        // The cut lengths step by size / 97, but by at least 1; for example, a 2000-byte file is
        // cut at 0, 20, 40 and so on up to 1980, and never at full length.
        const Bytes good = ReadBytes(path);
        // Every cut of the file, and flipped bytes through it: an error or a picture, never a
        // crash (the sanitizer builds and the fuzz targets look closer).
        for (size_t n = 0; n < good.size(); n += std::max<size_t>(1, good.size() / 97)) {
            try {
                f.Decode(good.data(), n, Background);
            } catch (const std::runtime_error&) {
            }
        }
        // Every seventh byte is flipped, one at a time, in its own copy; whenever a damaged file
        // still decodes, its area is computed in 64 bits so the limit check itself cannot
        // overflow.
        for (size_t i = 0; i < good.size(); i += 7) {
            Bytes bad = good;
            bad[i] ^= 0x5A;
            try {
                gfx::Bitmap b = f.Decode(bad.data(), bad.size(), Background);
                EXPECT_LE(int64_t(b.Width()) * b.Height(), gfx::MaxPicturePixels);
            } catch (const std::runtime_error&) {
            }
        }
        // A null buffer of length zero must throw and not be read.
        EXPECT_THROW(f.Decode(nullptr, 0, Background), std::runtime_error) << f.Name;
        // 300 bytes of one letter match no format's signature.
        Bytes junk(300, 0x41);
        EXPECT_THROW(f.Decode(junk.data(), junk.size(), Background), std::runtime_error) << f.Name;
    }
}

TEST_F(MoreFormatsTest, AbsurdSizesAreRefusedBeforeAllocating) {
    // A PNG header claiming 60000 x 60000 (3.6 gigapixels) and nothing else.
    Bytes png = {0x89, 'P',  'N',  'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                 0,    0xEA, 0x60, 0,   0,    0xEA, 0x60, 8,    6, 0, 0, 0,  0,   0,   0,   0};
    // Only the header follows the signature, so the refusal has to come from the stated size
    // before any pixel buffer is made.
    EXPECT_THROW(gfx::DecodePng(png.data(), png.size(), 0), gfx::PictureTooLarge);
    // A TIFF whose one strip claims 60000 x 60000.
    std::string path = Folder.Path("huge.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(60000));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(60000));
    // The image is 1-bit greyscale, so one row of 60000 pixels takes 7500 bytes; a single row is
    // written and the rest of the strip is missing.
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(60000));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    Bytes row(60000 / 8, 0);
    TIFFWriteScanline(tif, row.data(), 0, 0);
    TIFFClose(tif);
    EXPECT_THROW(gfx::LoadTiff(path, 0), gfx::PictureTooLarge);
    // A WebP header claiming 16383 x 16383 is within the limit, but its data is missing.
    Bytes webp = {'R', 'I', 'F', 'F', 30, 0,    0,    0,    'W',  'E',  'B', 'P', 'V', 'P', '8',
                  'L', 10,  0,   0,   0,  0x2F, 0xFE, 0xFF, 0xFF, 0x0F, 0,   0,   0,   0,   0};
    // The test only asks for a runtime_error, which here comes from the missing pixel data rather
    // than from the size.
    EXPECT_THROW(gfx::DecodeWebp(webp.data(), webp.size(), 0), std::runtime_error);
}

TEST_F(MoreFormatsTest, FoldersListTheseFilesOnlyWhenAsked) {
    std::string dir = Folder.MakeDir("pics");
    // Each file holds only "x", so what is listed depends on extensions, not on whether the
    // contents decode.
    for (const char* name : {"a.jpg", "b.png", "c.webp", "d.heic", "e.tif", "f.txt"})
        Folder.Write(std::string("pics/") + name, "x");
    auto listed = [&] {
        settings::TStringList list;
        settings::AddPictureFolder(dir, list);
        std::vector<std::string> names;
        for (const std::string& p : list)
            names.push_back(p.substr(p.find_last_of('/') + 1));
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.jpg"}));
    settings::ExtraSetting.MoreFormats = true;
    // Once MoreFormats is on, the four new extensions join the JPEG, while the text file stays
    // out.
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.jpg", "b.png", "c.webp", "d.heic", "e.tif"}));
}

} // namespace
