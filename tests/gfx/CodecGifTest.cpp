/*
 * Checks that gfx::LoadGif builds one picture from a GIF's first image, placed on the logical
 * screen and flattened onto a caller-given colour. A GifLayout gives the screen size, the global
 * table and the frames. Each frame gives its position, size, interlace flag, local table,
 * transparent index (-1 for none) and indices. MakeGif writes the file, and ExpectPixels checks
 * the result.
 */
#include "support/CodecFixtures.h"

#include "gfx/Codecs.h"

using namespace codectest;

namespace {

constexpr TColor Back = gfx::RGB(1, 2, 3); // the caller's flattening colour
const std::vector<TColor> Rgby = {Red, Green, Blue, Yellow};

// Colours of Rgby for indices written as digits, top row first.
Bytes Indices(std::initializer_list<const char*> rows) {
    Bytes out;
    for (const char* row : rows)
        for (const char* c = row; *c; ++c)
            out.push_back(uint8_t(*c - '0'));
    return out;
}

} // namespace

// A transparent index on the first image keeps its palette colour, and Back appears only where the
// frame leaves the screen uncovered. The 2x9 interlaced frame reaches rows of all four passes: 0
// and 8, then 4, then 2 and 6, then the odd rows. A 0x0 or 65535x65535 screen yields the frame's
// own size, and the frame's offset is dropped.
TEST(CodecGif, FirstImageComposedOnTheLogicalScreen) {
    struct Case {
        const char* Name;
        GifLayout Layout;
        Pixels Expected;
    };
    const Case cases[] = {
        {"whole screen, global table",
         {3, 2, Rgby, {{0, 0, 3, 2, false, {}, -1, Indices({"012", "321"})}}},
         {{Red, Green, Blue}, {Yellow, Blue, Green}}},
        {"interlaced rows land in their places",
         {2,
          9,
          Rgby,
          {{0,
            0,
            2,
            9,
            true,
            {},
            -1,
            Indices({"00", "11", "22", "33", "01", "12", "23", "30", "02"})}}},
         {{Red, Red},
          {Green, Green},
          {Blue, Blue},
          {Yellow, Yellow},
          {Red, Green},
          {Green, Blue},
          {Blue, Yellow},
          {Yellow, Red},
          {Red, Blue}}},
        {"local table wins over the global one",
         {2, 1, Rgby, {{0, 0, 2, 1, false, {Olive, Teal}, -1, Indices({"10"})}}},
         {{Teal, Olive}}},
        {"transparent index keeps its palette colour",
         {3, 1, Rgby, {{0, 0, 3, 1, false, {}, 1, Indices({"012"})}}},
         {{Red, Green, Blue}}},
        {"transparent frame smaller than the screen: background only outside it",
         {3, 2, Rgby, {{1, 0, 2, 1, false, {}, 2, Indices({"21"})}}},
         {{Back, Blue, Green}, {Back, Back, Back}}},
        {"frame smaller than the screen at its offset",
         {4, 3, Rgby, {{2, 1, 2, 1, false, {}, -1, Indices({"23"})}}},
         {{Back, Back, Back, Back}, {Back, Back, Blue, Yellow}, {Back, Back, Back, Back}}},
        {"frame reaching past the screen is clipped",
         {2, 2, Rgby, {{1, 1, 2, 2, false, {}, -1, Indices({"01", "23"})}}},
         {{Back, Back}, {Back, Red}}},
        {"0x0 screen takes the frame's extent",
         {0, 0, Rgby, {{5, 7, 2, 1, false, {}, -1, Indices({"31"})}}},
         {{Yellow, Green}}},
        {"absurd screen takes the frame's extent",
         {65535, 65535, Rgby, {{100, 100, 1, 2, false, {}, -1, Indices({"2", "0"})}}},
         {{Blue}, {Red}}},
        // A two-entry table still codes two bits per pixel; the missing entries are black.
        {"indices past the table are black",
         {4, 1, {Olive, Teal}, {{0, 0, 4, 1, false, {}, -1, Indices({"0123"})}}},
         {{Olive, Teal, Black, Black}}},
        {"only the first image counts",
         {2,
          1,
          Rgby,
          {{0, 0, 2, 1, false, {}, -1, Indices({"00"})},
           {0, 0, 2, 1, false, {}, -1, Indices({"33"})}}},
         {{Red, Red}}},
        {"a later frame's transparent index does not apply",
         {2,
          1,
          Rgby,
          {{0, 0, 2, 1, false, {}, -1, Indices({"01"})},
           {0, 0, 2, 1, false, {}, 0, Indices({"00"})}}},
         {{Red, Green}}},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectPixels(gfx::LoadGif(dir.Write("t.gif", MakeGif(c.Layout)), Back), c.Expected);
    }
}

TEST(CodecGif, NoColourTableMeansAGreyRamp) {
    Bytes gif = MakeGif({2, 1, {Black, Black}, {{0, 0, 2, 1, false, {}, -1, Indices({"01"})}}});
    // Drop the global table: clear its flag and cut its 2 x 3 bytes after the screen record.
    ASSERT_TRUE(gif[10] & 0x80);
    gif[10] &= 0x7F;
    gif.erase(gif.begin() + 13, gif.begin() + 19);
    ScratchDir dir;
    // With no table, index i comes out as RGB(i, i, i).
    ExpectPixels(gfx::LoadGif(dir.Write("grey.gif", gif), Back),
                 {{gfx::RGB(0, 0, 0), gfx::RGB(1, 1, 1)}});
}
