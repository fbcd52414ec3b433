/*
 * Checks that the BMP and ICO readers turn hand-built files into the expected pixels. Each case
 * builds bytes with the fixture writers, writes them into a ScratchDir, loads them back with
 * gfx::LoadBmp or gfx::LoadIco and compares them with ExpectPixels. Expected rows are listed top
 * row first, whatever order the file stores them in. The ICO tests also pass a background colour,
 * which shows wherever an entry's mask or alpha leaves a pixel clear.
 */
#include "support/CodecFixtures.h"

#include "gfx/Codecs.h"

using namespace codectest;

namespace {

// Marks pixels the decoder must fill with black rather than with a palette colour.
constexpr TColor K = Black;
// Background for the ranking test, so a pixel of this colour can only come from the AND mask.
constexpr TColor Back = gfx::RGB(1, 2, 3);

} // namespace

// Bottom-up cases store their rows in reverse. In the 1 bpp case, the first stored row 0xC0 gives
// bits 1,1,0, that is Blue, Blue, Red, which is the bottom expected row. Each stored row is padded
// to four bytes, hence the trailing zeros. In the 16 bpp cases a 5-bit 16 comes out as 132, and
// the 6-bit green 32 comes out as 130.
TEST(CodecBmp, DecodesEveryStoredForm) {
    struct Case {
        const char* Name;
        BmpLayout Layout;
        Pixels Expected;
    };
    // RLE8 bottom row: an absolute run 1,2,3 plus a pad byte, then a run of two Reds of which only
    // the first fits, then end of line. Delta 1,0 places one Green at x=1 of the middle row, and
    // delta 1,1 puts Blue at x=3 of the top row. In RLE4 the five-nibble absolute run fills three
    // bytes, then takes one pad byte before the code 0,1.
    const Case cases[] = {
        {"1 bpp, bottom-up rows",
         {.Width = 3,
          .Height = 2,
          .BitCount = 1,
          .Palette = {Red, Blue},
          .Pixels = {0xC0, 0, 0, 0, 0x40, 0, 0, 0}},
         {{Red, Blue, Red}, {Blue, Blue, Red}}},
        {"4 bpp",
         {.Width = 3,
          .Height = 2,
          .BitCount = 4,
          .Palette = {K, Red, Green, Yellow},
          .Pixels = {0x30, 0x10, 0, 0, 0x12, 0x30, 0, 0}},
         {{Red, Green, Yellow}, {Yellow, K, Red}}},
        {"8 bpp, index past a short palette is black",
         {.Width = 2,
          .Height = 2,
          .BitCount = 8,
          .Palette = {Olive, Teal},
          .Pixels = {0, 1, 0, 0, 1, 5, 0, 0}},
         {{Teal, K}, {Olive, Teal}}},
        {"16 bpp, 5-5-5 by default",
         {.Width = 3,
          .Height = 1,
          .BitCount = 16,
          .Pixels = {0x00, 0x7C, 0xFF, 0x03, 0x10, 0x42, 0, 0}},
         {{Red, gfx::RGB(0, 255, 255), gfx::RGB(132, 132, 132)}}},
        {"16 bpp, 5-6-5 bit fields",
         {.Width = 3,
          .Height = 1,
          .BitCount = 16,
          .Compression = 3,
          .Masks = {0xF800, 0x07E0, 0x001F},
          .Pixels = {0x00, 0xF8, 0xE0, 0x07, 0x10, 0x84, 0, 0}},
         {{Red, Green, gfx::RGB(132, 130, 132)}}},
        {"24 bpp, rows padded to four bytes",
         {.Width = 3, .Height = 2, .Pixels = {0, 255, 255, 255, 255, 255, 0,   0, 0, 0, 0, 0,
                                              0, 0,   255, 0,   255, 0,   255, 0, 0, 0, 0, 0}},
         {{Red, Green, Blue}, {Yellow, White, K}}},
        {"24 bpp, top-down",
         {.Width = 3, .Height = -2, .Pixels = {0, 255, 255, 255, 255, 255, 0,   0, 0, 0, 0, 0,
                                               0, 0,   255, 0,   255, 0,   255, 0, 0, 0, 0, 0}},
         {{Yellow, White, K}, {Red, Green, Blue}}},
        {"32 bpp, fourth byte ignored",
         {.Width = 2, .Height = 1, .BitCount = 32, .Pixels = {0, 0, 255, 0x77, 128, 128, 0, 0}},
         {{Red, Teal}}},
        {"32 bpp, bit fields inside a version 4 header",
         {.HeaderSize = 108,
          .Width = 2,
          .Height = 1,
          .BitCount = 32,
          .Compression = 3,
          .Masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0},
          .Pixels = {255, 0, 0, 0, 0, 128, 128, 0}},
         {{Red, Teal}}},
        {"OS/2 core header with three-byte palette entries",
         {.HeaderSize = 12,
          .Width = 2,
          .Height = 2,
          .BitCount = 1,
          .Palette = {White, Red},
          .Pixels = {0xC0, 0, 0, 0, 0x40, 0, 0, 0}},
         {{White, Red}, {Red, Red}}},
        // Old OS/2 writers store only the colours used; the pixel offset says where they end.
        {"OS/2 core header with a palette cut short by the pixel offset",
         {.HeaderSize = 12,
          .Width = 3,
          .Height = 1,
          .BitCount = 8,
          .Palette = {Red, Green},
          .Pixels = {0, 1, 2, 0}},
         {{Red, Green, K}}},
        // Absolute run with a pad byte, a run past the row end (dropped, not wrapped), end of
        // line, deltas across and down. Skipped pixels are black, not palette entry 0.
        {"RLE8",
         {.Width = 4,
          .Height = 3,
          .BitCount = 8,
          .Compression = 1,
          .Palette = {White, Red, Green, Blue},
          .Pixels = {0, 3, 1, 2, 3, 0, 2, 1, 0, 0, 0, 2, 1, 0, 1, 2, 0, 2, 1, 1, 1, 3, 0, 1}},
         {{K, K, K, Blue}, {K, Green, K, K}, {Red, Green, Blue, Red}}},
        {"RLE4 with an odd-length absolute run",
         {.Width = 8,
          .Height = 1,
          .BitCount = 4,
          .Compression = 2,
          .Palette = {White, Red, Green, Blue},
          .Pixels = {3, 0x12, 0, 5, 0x23, 0x12, 0x30, 0, 0, 1}},
         {{Red, Green, Red, Green, Blue, Red, Green, Blue}}},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectPixels(gfx::LoadBmp(dir.Write("t.bmp", MakeBmp(c.Layout))), c.Expected);
    }
}

namespace {

// An icon image: colour rows then AND mask rows, both bottom-up, height doubled.
Bytes IconDib(BmpLayout layout, const Bytes& andMask) {
    // An icon header's height counts both the colour rows and the mask rows.
    layout.Height *= 2;
    // Mask rows are one bit per pixel, each padded to four bytes, and follow the colour rows
    // directly.
    layout.Pixels.insert(layout.Pixels.end(), andMask.begin(), andMask.end());
    return MakeDib(layout);
}

} // namespace

// The 2x2 8 bpp entry must win. It is larger than the 1x1 32 bpp entry and deeper than the 2x2 4
// bpp entry, even though the 4 bpp entry's directory record claims 64x64 at 32 bpp. Its top mask
// row 0x40 clears x=1, so that pixel shows Back.
TEST(CodecIco, LargestThenDeepestEntryWithItsMaskOverTheBackground) {
    // Bottom-up colour rows: indices 2,3 become Teal, Olive and 0,1 become the top row Green,
    // Blue.
    IconImage best{IconDib({.Width = 2,
                            .Height = 2,
                            .BitCount = 8,
                            .Palette = {Green, Blue, Teal, Olive},
                            .Pixels = {2, 3, 0, 0, 0, 1, 0, 0}},
                           {0, 0, 0, 0, 0x40, 0, 0, 0}),
                   2, 2, 8};
    IconImage smallerButDeeper{
        IconDib({.Width = 1, .Height = 1, .BitCount = 32, .Pixels = {0, 255, 255, 255}},
                {0, 0, 0, 0}),
        1, 1, 32};
    IconImage sameSizeShallower{IconDib({.Width = 2,
                                         .Height = 2,
                                         .BitCount = 4,
                                         .Palette = {Red},
                                         .Pixels = {0, 0, 0, 0, 0, 0, 0, 0}},
                                        {0, 0, 0, 0, 0, 0, 0, 0}),
                                // The directory's claims are not what ranks the entries.
                                64, 64, 32};
    ScratchDir dir;
    std::string path = dir.Write("t.ico", MakeIco({best, smallerButDeeper, sameSizeShallower}));
    ExpectPixels(gfx::LoadIco(path, Back), {{Green, Back}, {Teal, Olive}});
}

// Alpha bytes 255, 0 and 128 give Red, the Green background, and white half over Green, which is
// RGB(128, 255, 128). The set mask bit on red changes nothing. The second entry's alpha is 0
// throughout, so its mask 0x40 alone clears the second pixel.
TEST(CodecIco, AlphaIsComposedAndAllZeroAlphaFallsBackToTheMask) {
    // Red opaque (its mask bit set, which alpha overrides), blue clear, white half.
    IconImage alpha{IconDib({.Width = 3,
                             .Height = 1,
                             .BitCount = 32,
                             .Pixels = {0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 128}},
                            {0x80, 0, 0, 0}),
                    3, 1, 32};
    IconImage noAlpha{
        IconDib({.Width = 2, .Height = 1, .BitCount = 32, .Pixels = {0, 0, 255, 0, 255, 0, 0, 0}},
                {0x40, 0, 0, 0}),
        2, 1, 32};
    ScratchDir dir;
    ExpectPixels(gfx::LoadIco(dir.Write("a.ico", MakeIco({alpha})), Green),
                 {{Red, Green, gfx::RGB(128, 255, 128)}});
    ExpectPixels(gfx::LoadIco(dir.Write("b.ico", MakeIco({noAlpha})), Green), {{Red, Green}});
}

// The 3x2 PNG beats the 2x2 DIB even though it is listed second. Its top-down RGBA rows turn clear
// blue into Green and half-alpha white into RGB(128, 255, 128).
TEST(CodecIco, PngEntryIsDecodedWhenItIsTheLargest) {
    Bytes rgba = {255, 0,   0, 255, 0,   0,   255, 0,   255, 255, 255, 128,
                  0,   255, 0, 255, 255, 255, 0,   255, 0,   128, 128, 255};
    IconImage png{MakePngRgba(3, 2, rgba), 3, 2, 32};
    IconImage dib{IconDib({.Width = 2,
                           .Height = 2,
                           .BitCount = 24,
                           .Pixels = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                          {0, 0, 0, 0, 0, 0, 0, 0}),
                  2, 2, 24};
    ScratchDir dir;
    ExpectPixels(gfx::LoadIco(dir.Write("p.ico", MakeIco({dib, png})), Green),
                 {{Red, Green, gfx::RGB(128, 255, 128)}, {Green, Yellow, Teal}});
}
