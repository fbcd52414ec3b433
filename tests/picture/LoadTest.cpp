// Loading picture files into the control and preparing them: decoding by extension, fitting,
// placement, backdrop, caption and padding, and bad files that must leave the previous picture.

#include "gfx/Codecs.h"
#include "gfx/Text.h"
#include "picture/Skivoscreen.h"
#include "platform/MainThread.h"
#include "platform/Random.h"
#include "support/JpegWriter.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using gfx::Bitmap;
using gfx::Rect;
using gfx::RGB;
using gfx::TColor;
using pic::TSkivoscreen;

namespace {

const TColor Red = RGB(255, 0, 0), Green = RGB(0, 255, 0), Blue = RGB(0, 0, 255),
             Yellow = RGB(255, 255, 0), Black = RGB(0, 0, 0), Grey = RGB(128, 128, 128),
             Purple = RGB(128, 0, 128), White = RGB(255, 255, 255);

// A 3 x 2 logical screen with a 2 x 2 image at (1, 0) whose last pixel has the transparent
// index.
void WriteGif(const std::string& path) {
    // Writes the GIF with giflib: a 3 x 2 logical screen with a four-colour global map, a graphic
    // control extension naming index 3 transparent, and one 2 x 2 image at (1, 0) written row by
    // row.
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    // An ASSERT inside a void helper returns only from the helper, so the calling test carries on
    // after a failure here.
    ASSERT_NE(gif, nullptr);
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    // The arguments are width, height, colour resolution, background index and the global map. The
    // image below has no local map and is not interlaced.
    EGifPutScreenDesc(gif, 3, 2, 2, 0, map);
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 3;
    GifByteType extension[4];
    // The graphic control block goes out as an extension before the image descriptor it applies
    // to.
    EGifGCBToExtension(&gcb, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    EGifPutImageDesc(gif, 1, 0, 2, 2, false, nullptr);
    GifPixelType rows[2][2] = {{0, 1}, {2, 3}};
    EGifPutLine(gif, rows[0], 2);
    EGifPutLine(gif, rows[1], 2);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
}

// Appends v as little-endian bytes, low byte first: 22 in 4 bytes gives 22, 0, 0, 0.
void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A 2 x 2, 24-bit icon: red, green / blue, and a bottom-right pixel its AND mask hides.
void WriteIco(const std::string& path) {
    // The image starts with a 40-byte bitmap info header: size, width 2, height, one plane, 24
    // bits per pixel, then six zero fields (compression, image size, both resolutions and both
    // colour counts).
    std::vector<uint8_t> image;
    PutLe(image, 40, 4);
    PutLe(image, 2, 4);
    PutLe(image, 4, 4); // both halves: colours and mask
    PutLe(image, 1, 2);
    PutLe(image, 24, 2);
    for (int i = 0; i < 6; ++i)
        PutLe(image, 0, 4);
    // Colour rows bottom-up, padded to four bytes (B, G, R).
    const uint8_t colours[2][8] = {{255, 0, 0, 50, 60, 70, 0, 0}, {0, 0, 255, 0, 255, 0, 0, 0}};
    for (auto& row : colours)
        image.insert(image.end(), row, row + 8);
    // Mask rows bottom-up: the bottom row's second pixel is transparent.
    const uint8_t mask[2][4] = {{0x40, 0, 0, 0}, {0, 0, 0, 0}};
    for (auto& row : mask)
        image.insert(image.end(), row, row + 4);

    // Icon directory: reserved 0, type 1 for an icon and one entry. The entry gives 2 x 2 pixels,
    // no palette, one plane, 24 bits, the image size and offset 22, which is the 6-byte header
    // plus the 16-byte entry.
    std::vector<uint8_t> file;
    PutLe(file, 0, 2);
    PutLe(file, 1, 2);
    PutLe(file, 1, 2);
    file.push_back(2);
    file.push_back(2);
    file.push_back(0);
    file.push_back(0);
    PutLe(file, 1, 2);
    PutLe(file, 24, 2);
    PutLe(file, uint32_t(image.size()), 4);
    PutLe(file, 22, 4);
    file.insert(file.end(), image.begin(), image.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// Gives each position its own colour, so a lossless round trip can be checked pixel by pixel; the
// uint8_t casts wrap for larger sizes such as 64 x 64.
Bitmap Pattern(int w, int h) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, RGB(uint8_t(x * 40), uint8_t(y * 60), uint8_t(200 - x * 10)));
    return b;
}

// What a prepared picture should be: Color everywhere, a solid picture at (x, y).
Bitmap Composed(int w, int h, TColor color, int x, int y, int pw, int ph, TColor picture) {
    // Both loops are clamped to the bitmap, so a picture placed partly outside, for example at a
    // negative x, is cut rather than written out of range.
    Bitmap b(w, h, color);
    for (int row = std::max(y, 0); row < std::min(y + ph, h); ++row)
        for (int col = std::max(x, 0); col < std::min(x + pw, w); ++col)
            b.SetPixel(col, row, picture);
    return b;
}

// Each test gets a fresh directory from mkdtemp, removed with all its contents afterwards, so file
// names can repeat across tests.
class LoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetMainThread();
        // Must be a writable array, because mkdtemp replaces the six X characters in place.
        char tmpl[] = "/tmp/imagesaver-load-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = tmpl;
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Path(const std::string& name) const { return (Dir / name).string(); }
    // Writes a w x h single-colour BMP and returns its full path.
    std::string SolidBmp(const std::string& name, int w, int h, TColor c) const {
        std::string path = Path(name);
        gfx::SaveBmp(Bitmap(w, h, c), path);
        return path;
    }

    fs::path Dir;
};

// A control the size of a screen that leaves its size alone when a picture arrives.
void Screen(TSkivoscreen& c, int w, int h, TColor color = Grey) {
    // AutoSize is off so that a loaded picture cannot resize the control and shift every expected
    // position.
    c.SetAutoSize(false);
    c.SetBounds(0, 0, w, h);
    c.Color = color;
}

// Extensions match regardless of case. The GIF is flattened onto the control's Color across its
// whole 3 x 2 logical screen, so column 0, outside the image at (1, 0), is yellow. The icon pixel
// its mask hides also shows Color.
TEST_F(LoadTest, DecodesByExtensionAndFlattensOntoColor) {
    const Bitmap pattern = Pattern(5, 3);
    gfx::SaveBmp(pattern, Path("a.bmp"));
    gfx::SaveBmp(pattern, Path("b.Bmp"));
    WriteGif(Path("c.GIF"));
    WriteIco(Path("d.ico"));

    TSkivoscreen c;
    c.Color = Yellow;
    pic::TPicture target;
    int changes = 0;
    // Four loads, four notifications.
    target.OnChange = [&] { ++changes; };

    for (const char* name : {"a.bmp", "b.Bmp"}) {
        c.LoadPictureInto(target, Path(name));
        EXPECT_TRUE(target.Bitmap() == pattern) << name;
    }
    c.LoadPictureInto(target, Path("c.GIF"));
    Bitmap gif(3, 2, Yellow);
    gif.SetPixel(1, 0, Red);
    gif.SetPixel(2, 0, Green);
    gif.SetPixel(1, 1, Blue);
    // The transparent index keeps its own colour; Color shows only outside the image.
    gif.SetPixel(2, 1, gfx::RGB(9, 9, 9));
    EXPECT_TRUE(target.Bitmap() == gif);

    c.LoadPictureInto(target, Path("d.ico"));
    // All four pixels are set below, so the default fill never matters.
    Bitmap ico(2, 2);
    ico.SetPixel(0, 0, Red);
    ico.SetPixel(1, 0, Green);
    ico.SetPixel(0, 1, Blue);
    ico.SetPixel(1, 1, Yellow);
    EXPECT_TRUE(target.Bitmap() == ico);
    EXPECT_EQ(changes, 4);
}

TEST_F(LoadTest, JpegExtensionsDecodeAtFullSize) {
    // Flat 8 x 8 blocks survive JPEG nearly unchanged.
    Bitmap source(24, 16);
    const TColor blocks[] = {Red, Green, Blue, Yellow, White, Purple};
    // (y / 8) * 3 + x / 8 picks one of six 8 x 8 blocks, three across and two down.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            source.SetPixel(x, y, blocks[(y / 8) * 3 + x / 8]);
    TSkivoscreen c;
    for (const char* name : {"p.jpg", "p.JPEG", "p.Jpg"}) {
        testsupport::WriteJpeg(Path(name), source, 100, true);
        pic::TPicture target;
        c.LoadPictureInto(target, Path(name));
        ASSERT_EQ(target.Width(), 24) << name;
        ASSERT_EQ(target.Height(), 16) << name;
        // Tracks the largest difference in any channel over all pixels; shifts 0, 8 and 16 select
        // the three colour bytes of a TColor.
        int worst = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                TColor a = target.Bitmap().Pixel(x, y), b = source.Pixel(x, y);
                for (int shift : {0, 8, 16})
                    worst = std::max(worst,
                                     std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
            }
        EXPECT_LE(worst, 4) << name;
    }
}

// The extension alone decides. A real BMP renamed .png is refused, the message keeps the
// extension's case, and a name without an extension reports "(.)" even inside a folder whose name
// has a dot. A missing file fails on its extension, not on opening.
TEST_F(LoadTest, UnknownExtensionsFailWithThePlatformText) {
    SolidBmp("real.bmp", 2, 2, Red);
    fs::copy_file(Path("real.bmp"), Path("real.png"));
    struct Case {
        std::string Name, Message;
    };
    const Case cases[] = {
        {"real.png", "Unknown picture file extension (.png)"},
        {"missing.Tiff", "Unknown picture file extension (.Tiff)"},
        {"drawing.wmf", "Unknown picture file extension (.wmf)"},
        {"noextension", "Unknown picture file extension (.)"},
        {"folder.d/noextension", "Unknown picture file extension (.)"},
    };
    TSkivoscreen c;
    pic::TPicture target;
    // A known picture with a change counter, to show that failed loads neither replace it nor
    // notify.
    target.SetBitmap(Bitmap(1, 1, Blue));
    int changes = 0;
    target.OnChange = [&] { ++changes; };
    for (const Case& k : cases) {
        try {
            c.LoadPictureInto(target, Path(k.Name));
            ADD_FAILURE() << k.Name << " loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), k.Message);
        }
    }
    EXPECT_TRUE(target.Bitmap() == Bitmap(1, 1, Blue));
    EXPECT_EQ(changes, 0);
}

// Every bad input must make LoadPictureInto throw. LoadPictureFile must absorb the same failure
// and keep the prepared picture, PreviousPicture and ContentRect from the last good load.
TEST_F(LoadTest, BadFilesKeepThePreviousPicture) {
    const std::string good = SolidBmp("good.bmp", 40, 30, Red);
    testsupport::WriteJpeg(Path("photo.jpg"), Pattern(64, 64), 90, true);
    // Writes content under name and returns the path.
    auto bytes = [&](const std::string& name, const std::string& content) {
        std::ofstream(Path(name), std::ios::binary) << content;
        return Path(name);
    };
    std::ifstream in(Path("photo.jpg"), std::ios::binary);
    std::string jpeg((std::istreambuf_iterator<char>(in)), {});
    std::ifstream bmpIn(good, std::ios::binary);
    std::string bmp((std::istreambuf_iterator<char>(bmpIn)), {});
    // Directories with picture extensions, so these fail on reading rather than on the extension.
    fs::create_directory(Path("folder.jpg"));
    fs::create_directory(Path("folder.bmp"));

    const std::string bad[] = {
        bytes("empty.jpg", ""),
        bytes("empty.gif", ""),
        bytes("empty.bmp", ""),
        bytes("empty.ico", ""),
        bytes("half.jpg", jpeg.substr(0, jpeg.size() / 2)),
        bytes("header.jpg", jpeg.substr(0, 200)),
        bytes("junk.jpg", std::string(5000, '\x5a')),
        bytes("half.bmp", bmp.substr(0, 60)),
        bytes("junk.gif", "GIF89a" + std::string(40, '\xff')),
        bytes("junk.ico", std::string(64, '\x01')),
        bytes("photo.png", jpeg),
        Path("folder.jpg"),
        Path("folder.bmp"),
        Path("missing.bmp"),
    };

    TSkivoscreen c;
    Screen(c, 100, 80, Grey);
    // With nothing earlier to pad against, the prepared picture keeps its 40-pixel width.
    c.LoadPictureFile(good);
    const Bitmap prepared = c.Picture().Bitmap();
    ASSERT_EQ(prepared.Width(), 40);
    const pic::TPicture* previous = c.PreviousPicture();
    ASSERT_NE(previous, nullptr);
    // Set only after the good load: had a bad load gone on to preparation, fitting or the caption
    // would have changed the picture and the checks below would catch it.
    c.FitToControl = true;
    c.CaptionText = "never drawn";
    c.CaptionPosition = pic::TCaptionPosition::Bottom;
    for (const std::string& path : bad) {
        pic::TPicture scratch;
        EXPECT_ANY_THROW(c.LoadPictureInto(scratch, path)) << path;
        EXPECT_NO_THROW(c.LoadPictureFile(path)) << path;
        EXPECT_TRUE(c.Picture().Bitmap() == prepared) << path;
        EXPECT_EQ(c.PreviousPicture(), previous) << path;
        EXPECT_EQ(c.ContentRect, (Rect{0, 0, 40, 30})) << path;
    }
}

// The picture is scaled by the tighter of the two ratios and truncated; it grows only when Enlarge
// is set. For example, 1100 x 500 into 1024 x 768 gives 500 x 1024 / 1100 = 465.45, kept as 465.
// 200 x 600 enlarged uses 768 / 600 = 1.28, giving 256 across.
TEST_F(LoadTest, FitPictureToControlSizes) {
    struct Case {
        int PictureW, PictureH, ControlW, ControlH;
        bool Enlarge;
        int W, H;
    };
    const Case cases[] = {
        {1600, 1200, 1024, 768, false, 1024, 768},
        // 1600 / 768 rounds upward as a double: 1200 / r is just below 576.
        {1200, 1600, 1024, 768, false, 575, 768},
        {1280, 1024, 1920, 1080, true, 1349, 1080},
        {800, 600, 1024, 768, false, 800, 600},
        {800, 600, 1024, 768, true, 1024, 768},
        {1024, 768, 1024, 768, false, 1024, 768},
        {1100, 500, 1024, 768, false, 1024, 465},
        {200, 600, 1024, 768, true, 256, 768},
        // Far too flat: a row of one pixel rather than nothing at all.
        {3000, 2, 1024, 768, false, 1024, 1},
    };
    for (const Case& k : cases) {
        TSkivoscreen c;
        Screen(c, k.ControlW, k.ControlH, Grey);
        pic::TPicture p;
        p.SetBitmap(Bitmap(k.PictureW, k.PictureH, Purple));
        c.SetPicture(&p);
        // The 1280 x 1024 case is exactly 1280 x 1080 / 1024 = 1350 wide, yet 1349 is expected,
        // the same double rounding as the portrait case.
        c.FitPictureToControl(k.Enlarge);
        EXPECT_EQ(c.Picture().Width(), k.W) << k.PictureW << "x" << k.PictureH;
        EXPECT_EQ(c.Picture().Height(), k.H) << k.PictureW << "x" << k.PictureH;
        // The whole result must be Purple, so scaling may not blend in Color or leave edges
        // unfilled.
        EXPECT_TRUE(c.Picture().Bitmap() == Bitmap(k.W, k.H, Purple))
            << k.PictureW << "x" << k.PictureH;
    }
}

// Random(range) must give 0..range - 1: 1024 - 800 = 224 gives 0..223 across, and 768 - 600 = 168
// gives 0..167 down. When the picture is at least as wide as the control, x is the centred (1024 -
// w) / 2, which is -88 for 1200.
TEST_F(LoadTest, RandomPlacementDrawsFromTheSeededGenerator) {
    struct Case {
        int PictureW, PictureH;
        bool RandomX, RandomY;
    };
    // A picture wider than the control keeps its centred column.
    const Case cases[] = {
        {800, 600, true, true}, {1024, 600, false, true}, {1200, 600, false, true}};
    for (const Case& k : cases) {
        std::string file = SolidBmp("placed.bmp", k.PictureW, k.PictureH, Red);
        for (uint32_t seed : {1u, 2u, 3u, 77u, 4096u}) {
            // Draws in the order the control must use: x first, then y, with no x draw when x is
            // centred. Reseeding before the load gives the control the same sequence, so an extra
            // draw for a centred x would shift y.
            platform::RandSeed(seed);
            int x = k.RandomX ? platform::Random(1024 - k.PictureW) : (1024 - k.PictureW) / 2;
            int y = k.RandomY ? platform::Random(768 - k.PictureH) : (768 - k.PictureH) / 2;
            if (k.RandomX) {
                EXPECT_GE(x, 0);
                EXPECT_LE(x, 223);
            }
            EXPECT_GE(y, 0);
            EXPECT_LE(y, 167);

            TSkivoscreen c;
            Screen(c, 1024, 768, Grey);
            c.RandomPlacement = true;
            platform::RandSeed(seed);
            // The prepared picture is the full 1024 x 768 area in Grey with the picture at (x, y).
            c.LoadPictureFile(file);
            EXPECT_TRUE(c.Picture().Bitmap() ==
                        Composed(1024, 768, Grey, x, y, k.PictureW, k.PictureH, Red))
                << k.PictureW << " seed " << seed;
        }
    }
}

// When the new picture is smaller than the target in either direction, the target is the larger of
// old and new on each side. The result is the target plus 3, with the picture at (target - size) /
// 2 + 2. Smaller after larger gives 1027 wide and x = (1024 - 640) / 2 + 2 = 194. Wider only has
// target 800 x 480, giving 803 x 483 at (82, 2). PadToClient pads against the client even without
// an earlier picture.
TEST_F(LoadTest, PaddingCoversThePreviousPicture) {
    struct Case {
        const char* Name;
        int ClientW, ClientH;
        bool PadToClient;
        int FirstW, FirstH; // 0: no earlier picture
        int SecondW, SecondH;
        int W, H, X, Y;
    };
    const Case cases[] = {
        {"smaller after larger", 1024, 768, false, 1024, 768, 640, 480, 1027, 771, 194, 146},
        {"larger after smaller", 1024, 768, false, 640, 480, 1024, 768, 1024, 768, 0, 0},
        {"wider only", 1024, 768, false, 800, 300, 640, 480, 803, 483, 82, 2},
        {"first picture", 1024, 768, false, 0, 0, 640, 480, 640, 480, 0, 0},
        {"to client", 320, 240, true, 0, 0, 320, 240, 323, 243, 2, 2},
        {"to client, small", 320, 240, true, 0, 0, 100, 50, 323, 243, 112, 97},
    };
    for (const Case& k : cases) {
        TSkivoscreen c;
        Screen(c, k.ClientW, k.ClientH, Grey);
        c.PadToClient = k.PadToClient;
        // The first load happens only when FirstW is non-zero.
        if (k.FirstW)
            c.LoadPictureFile(SolidBmp("first.bmp", k.FirstW, k.FirstH, Blue));
        c.LoadPictureFile(SolidBmp("second.bmp", k.SecondW, k.SecondH, Red));
        EXPECT_TRUE(c.Picture().Bitmap() ==
                    Composed(k.W, k.H, Grey, k.X, k.Y, k.SecondW, k.SecondH, Red))
            << k.Name;
        // The next picture is padded against this one as it was before its margins.
        ASSERT_NE(c.PreviousPicture(), nullptr);
        EXPECT_TRUE(c.PreviousPicture()->Bitmap() == Bitmap(k.SecondW, k.SecondH, Red)) << k.Name;
        // ContentRect is the picture's own size at the origin, not its placed position inside the
        // margins.
        EXPECT_EQ(c.ContentRect, (Rect{0, 0, k.SecondW, k.SecondH})) << k.Name;
    }
}

// With a backdrop the result is the control's 6 x 4, filled from the backdrop: tiled from the
// origin, stretched across, or Color when the backdrop is empty. The 2 x 2 picture sits at ((6 -
// 2) / 2, (4 - 2) / 2) = (2, 1).
TEST_F(LoadTest, BackdropFillsTheControlAndStopsPadding) {
    struct Case {
        const char* Name;
        uint8_t Mode;
        std::vector<TColor> Backdrop; // 2 x 2, empty: none loaded
        std::vector<TColor> Expected; // 6 x 4, picture 2 x 2 at (2, 1)
    };
    const TColor R = Red, G = Green, B = Blue, Y = Yellow, K = Black, P = Purple, S = Grey;
    const Case cases[] = {
        {"tiled", 1, {R, G, B, Y}, {R, G, R, G, R, G, B, Y, K, K, B, Y,
                                    R, G, K, K, R, G, B, Y, B, Y, B, Y}},
        {"stretched", 2, {P, P, P, P}, {P, P, P, P, P, P, P, P, K, K, P, P,
                                        P, P, K, K, P, P, P, P, P, P, P, P}},
        {"not loaded", 1, {}, {S, S, S, S, S, S, S, S, K, K, S, S,
                               S, S, K, K, S, S, S, S, S, S, S, S}},
    };
    for (const Case& k : cases) {
        TSkivoscreen c;
        Screen(c, 6, 4, Grey);
        c.BackdropMode = pic::TBackdropMode(k.Mode);
        // An empty picture is set even for "not loaded", so that case has an empty backdrop rather
        // than a null one.
        c.BackdropPicture = std::make_unique<pic::TPicture>();
        if (!k.Backdrop.empty()) {
            Bitmap backdrop(2, 2);
            // Row-major: index i goes to (i % 2, i / 2).
            for (int i = 0; i < 4; ++i)
                backdrop.SetPixel(i % 2, i / 2, k.Backdrop[size_t(i)]);
            c.BackdropPicture->SetBitmap(backdrop);
        }
        Bitmap expected(6, 4);
        for (int i = 0; i < 24; ++i)
            expected.SetPixel(i % 6, i / 6, k.Expected[size_t(i)]);

        // Padding against this 5 x 4 picture, as in the previous test, would give 8 x 7; the
        // expected 6 x 4 shows the backdrop takes its place.
        c.LoadPictureFile(SolidBmp("big.bmp", 5, 4, White));
        c.LoadPictureFile(SolidBmp("small.bmp", 2, 2, Black));
        EXPECT_TRUE(c.Picture().Bitmap() == expected) << k.Name;
        ASSERT_NE(c.PreviousPicture(), nullptr);
        // PreviousPicture stays 6 wide rather than becoming the 2 x 2 just loaded, unlike the
        // padding test, where it is the new unpadded picture.
        EXPECT_EQ(c.PreviousPicture()->Width(), 6) << k.Name << ": stays as first made";
        EXPECT_EQ(c.ContentRect, (Rect{0, 0, 2, 2})) << k.Name;
    }
}

// The caption follows the picture as it ends up after fitting. The picture sits (100 - H) / 2 down
// and the text H + 10 below that, for example 25 + 50 + 10 = 85 for the unfitted 100 x 50. The 300
// x 120 picture is cut to the control, and its caption at -10 + 120 + 10 = 120 falls below the
// bitmap.
TEST_F(LoadTest, CaptionIsBurnedInRelativeToTheFittedPicture) {
    gfx::Font font;
    font.Name = "Arial";
    font.Size = 10;
    font.Color = Blue;
    const std::string text = "Lighthouse, 1998";
    auto face = gfx::FontFace::Open(font);
    const int tw = face->TextWidth(text);

    struct Case {
        int PictureW, PictureH;
        bool Fit;
        int W, H; // of the picture on the 200 x 100 bitmap
    };
    const Case cases[] = {{100, 50, false, 100, 50},
                          {400, 100, true, 200, 50},
                          // Larger than the control and not fitted: cut to it.
                          {300, 120, false, 300, 120}};
    for (const Case& k : cases) {
        TSkivoscreen c;
        Screen(c, 200, 100, Grey);
        c.FitToControl = k.Fit;
        c.CaptionFont = font;
        c.CaptionText = text;
        c.CaptionPosition = pic::TCaptionPosition::BelowPicture;
        c.LoadPictureFile(SolidBmp("captioned.bmp", k.PictureW, k.PictureH, Red));

        // For the 300-wide case Composed starts at x = -50 and clips.
        Bitmap expected = Composed(200, 100, Grey, (200 - k.W) / 2, (100 - k.H) / 2, k.W, k.H, Red);
        face->TextOut(expected, (200 - tw) / 2, (100 - k.H) / 2 + k.H + 10, text, Blue);
        EXPECT_TRUE(c.Picture().Bitmap() == expected) << k.PictureW;
        // The fitted size, 200 x 50 for the 400 x 100 picture.
        EXPECT_EQ(c.ContentRect, (Rect{0, 0, k.W, k.H}));
    }
}

// With PreparePictures off, fitting, enlarging, padding, random placement and the caption are all
// skipped. The decoded 64 x 48 bitmap is taken as it is, and neither PreviousPicture nor
// ContentRect is set.
TEST_F(LoadTest, WithoutPreparationThePictureIsTakenAsDecoded) {
    TSkivoscreen c;
    Screen(c, 1024, 768, Grey);
    c.PreparePictures = false;
    c.FitToControl = c.EnlargeSmall = c.PadToClient = c.RandomPlacement = true;
    c.CaptionText = "x";
    c.CaptionPosition = pic::TCaptionPosition::Bottom;
    c.LoadPictureFile(SolidBmp("raw.bmp", 64, 48, Red));
    EXPECT_TRUE(c.Picture().Bitmap() == Bitmap(64, 48, Red));
    EXPECT_EQ(c.PreviousPicture(), nullptr);
    EXPECT_EQ(c.ContentRect, Rect{});
}

} // namespace
