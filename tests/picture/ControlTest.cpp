// The picture control's model, layout and painting, headless and with a recording host.

#include "gfx/Text.h"
#include "picture/Skivoscreen.h"
#include "platform/MainThread.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using gfx::Bitmap;
using gfx::Rect;
using gfx::RGB;
using gfx::TColor;
using pic::TSkivoscreen;

namespace {

// Exposes the lazy composition that a transition runs before reading PaintBuffer.
class TestControl : public TSkivoscreen {
public:
    using TSkivoscreen::ComposeDirty;
};

// Stands in for the window system. It records each rectangle the control asks to invalidate and
// each rectangle it presents, and it answers UpdateNow by painting synchronously, so a paint
// request returns only after PaintHandler has run.
struct RecordingHost : pic::TSkivoscreenHost {
    // Must point at the control before anything calls UpdateNow, which dereferences it without a
    // check.
    pic::TCustomSkivoscreen* Control = nullptr;
    std::vector<Rect> Invalidated;
    std::vector<Rect> Presented;
    void InvalidateArea(const Rect& area) override { Invalidated.push_back(area); }
    void UpdateNow() override { Control->PaintHandler(); }
    void Present(const Bitmap&, const Rect& area) override { Presented.push_back(area); }
};

// Pictures written as rows of letters; each letter stands for one colour.
const std::map<char, TColor> Palette = {
    {'.', RGB(255, 255, 255)}, {'r', RGB(255, 0, 0)},    {'g', RGB(0, 255, 0)},
    {'b', RGB(0, 0, 255)},     {'y', RGB(255, 255, 0)},  {'c', RGB(0, 255, 255)},
    {'m', RGB(255, 0, 255)},   {'k', RGB(0, 0, 0)},      {'o', RGB(255, 128, 0)},
    {'p', RGB(128, 0, 128)},   {'s', RGB(192, 192, 192)}};

// Builds a bitmap from letter rows. Width comes from the first row and height from the row count,
// so rows must be non-empty and every row at least as long as the first. A letter missing from
// Palette makes at() throw std::out_of_range.
Bitmap Picture(const std::vector<std::string>& rows) {
    Bitmap bmp(int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            bmp.SetPixel(x, y, Palette.at(rows[size_t(y)][size_t(x)]));
    return bmp;
}

// Reverses Picture: each pixel becomes the letter whose palette colour matches it, or '?' when
// none does, so an unexpected colour shows up in the failure message.
std::vector<std::string> Letters(const Bitmap& bmp) {
    std::vector<std::string> rows;
    for (int y = 0; y < bmp.Height(); ++y) {
        std::string row;
        for (int x = 0; x < bmp.Width(); ++x) {
            char letter = '?';
            for (auto& [c, colour] : Palette)
                if (colour == bmp.Pixel(x, y))
                    letter = c;
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

// Wraps a bitmap in a TPicture returned by value, so the picture handed to the control's setters
// is an ordinary local.
pic::TPicture PictureOf(const Bitmap& bmp) {
    pic::TPicture p;
    p.SetBitmap(bmp);
    return p;
}

class ControlTest : public ::testing::Test {
protected:
    // Marks the thread running the test as the main thread; the painting test depends on this to
    // tell its own calls apart from one made on a second thread.
    void SetUp() override { platform::SetMainThread(); }
};

TEST_F(ControlTest, ConstructorLeavesTheDocumentedState) {
    TSkivoscreen c;
    EXPECT_EQ(c.Style, 101);
    EXPECT_EQ(c.Delay.load(), 30);
    EXPECT_EQ(c.Step(), 4);
    EXPECT_EQ(c.BgMode(), pic::bmTiled);
    EXPECT_TRUE(c.AutoSize());
    EXPECT_TRUE(c.Threaded);
    EXPECT_EQ(c.ThreadPriority, pic::tpNormal);
    EXPECT_FALSE(c.Center() || c.Stretch() || c.StretchFine() || c.Manual() || c.Reverse.load() ||
                 c.Running() || c.Painting() || c.Stopping());
    EXPECT_EQ(c.Progress(), 0);
    EXPECT_EQ(c.Width(), 100);
    EXPECT_EQ(c.Height(), 100);
    EXPECT_TRUE(c.PreparePictures);
    EXPECT_FALSE(c.FitToControl || c.EnlargeSmall || c.PadToClient || c.RandomPlacement);
    EXPECT_EQ(c.CaptionPosition, pic::TCaptionPosition::None);
    EXPECT_EQ(c.BackdropMode, pic::TBackdropMode::None);
    EXPECT_EQ(c.PreviousPicture(), nullptr);
    EXPECT_EQ(c.OldBitmap(), nullptr);
    EXPECT_EQ(c.PictureBitmap(), nullptr);
    EXPECT_TRUE(c.ScreenBitmap.Empty());
    EXPECT_FALSE(c.Picture().HasGraphic() || c.BgPicture().HasGraphic());
    EXPECT_EQ(c.PictureRect, Rect{});
    EXPECT_EQ(c.ContentRect, Rect{});
}

// Out-of-range steps are clamped, not wrapped. 0 becomes 1, and 70000, which would be 4464 if cut
// to 16 bits, becomes 100 like 101 and 250.
TEST_F(ControlTest, StepIsClampedToOneToHundred) {
    struct Case {
        unsigned Set;
        uint16_t Stored;
    };
    for (Case k :
         {Case{0, 1}, {1, 1}, {37, 37}, {100, 100}, {101, 100}, {250, 100}, {70000, 100}}) {
        TSkivoscreen c;
        c.SetStep(k.Set);
        EXPECT_EQ(c.Step(), k.Stored) << k.Set;
    }
}

// When centred, the offsets are (client - frame) / 2 with C++ division truncating toward zero. For
// example, 1024 - 1030 = -6 gives -3 and 768 - 800 = -32 gives -16, so the 1030 x 800 frame spans
// (-3, -16) to (1027, 784). Without centring the frame sits at the origin.
TEST_F(ControlTest, PictureRectPlacesTheFrameCentredWithTruncatingDivision) {
    struct Case {
        int ClientW, ClientH, FrameW, FrameH;
        bool Center;
        Rect Expected;
    };
    const Case cases[] = {
        {1024, 768, 1030, 800, false, {0, 0, 1030, 800}},
        {1024, 768, 1030, 800, true, {-3, -16, 1027, 784}},
        // -7 div 2 is -3, not -4.
        {1024, 768, 1031, 801, true, {-3, -16, 1028, 785}},
        {1024, 768, 200, 101, true, {412, 333, 612, 434}},
    };
    for (const Case& k : cases) {
        TSkivoscreen c;
        c.SetAutoSize(false);
        c.SetBounds(0, 0, k.ClientW, k.ClientH);
        c.ScreenBitmap.SetSize(k.FrameW, k.FrameH);
        c.SetCenter(k.Center);
        // Called explicitly because the frame was resized directly on ScreenBitmap, bypassing
        // every setter.
        c.UpdatePictureRect();
        EXPECT_EQ(c.PictureRect, k.Expected) << k.FrameW << "x" << k.FrameH << " " << k.Center;
    }
}

// SetCenter and SetBounds each recompute PictureRect on their own. A 40 x 20 frame in 100 x 100
// sits at ((100 - 40) / 2, (100 - 20) / 2) = (30, 40), in 60 x 50 it sits at (10, 15), and
// uncentred it goes back to the origin.
TEST_F(ControlTest, PictureRectFollowsCenterAndSizeChanges) {
    TSkivoscreen c;
    c.SetAutoSize(false);
    c.SetBounds(0, 0, 100, 100);
    auto p = PictureOf(Bitmap(10, 10, 0));
    // With AutoSize off the picture leaves the 100 x 100 bounds alone; the frame that gets placed
    // is ScreenBitmap's 40 x 20, not the picture's 10 x 10.
    c.SetPicture(&p);
    c.ScreenBitmap.SetSize(40, 20);
    c.SetCenter(true);
    EXPECT_EQ(c.PictureRect, (Rect{30, 40, 70, 60}));
    c.SetBounds(0, 0, 60, 50);
    EXPECT_EQ(c.PictureRect, (Rect{10, 15, 50, 35}));
    c.SetCenter(false);
    EXPECT_EQ(c.PictureRect, (Rect{0, 0, 40, 20}));
}

// FitRect scales Inner by one factor to fit Bounds and centres it in the spare direction; only
// Inner's size matters, not its offset. For example, 400 x 300 into 1000 x 1000 scales by 2.5 to
// 1000 x 750, leaving (1000 - 750) / 2 = 125 above. 100 x 100 into the 100 x 50 box at (10, 20)
// halves to 50 x 50 at x = 10 + 25 = 35.
TEST_F(ControlTest, FitRectKeepsTheAspectAndCentres) {
    struct Case {
        Rect Inner, Bounds, Expected;
    };
    const Case cases[] = {
        {{0, 0, 400, 300}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
        {{0, 0, 400, 300}, {0, 0, 1000, 1000}, {0, 125, 1000, 875}},
        {{5, 5, 105, 55}, {10, 20, 110, 70}, {10, 20, 110, 70}},
        {{0, 0, 100, 100}, {10, 20, 110, 70}, {35, 20, 85, 70}},
        // Shrinks as well as enlarges.
        {{-3, -16, 1027, 784}, {0, 0, 103, 80}, {0, 0, 103, 80}},
        {{0, 0, 3000, 1000}, {0, 0, 300, 300}, {0, 100, 300, 200}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TSkivoscreen::FitRect(k.Inner, k.Bounds), k.Expected);
}

// Tiles start at the rectangle's corner (1, 1), not at the canvas origin, and the last tiles are
// cut at the rectangle's edge. The column and row outside it keep their white.
TEST_F(ControlTest, TileDrawCoversTheRectangleFromItsCorner) {
    Bitmap canvas(5, 4, RGB(255, 255, 255));
    TSkivoscreen::TileDraw(canvas, {1, 1, 5, 4}, Picture({"rg", "by"}));
    EXPECT_EQ(Letters(canvas), (std::vector<std::string>{".....", ".rgrg", ".byby", ".rgrg"}));
}

// OnChange receives the control itself. The final count of four matches the four SetPicture calls,
// the one with nullptr included.
TEST_F(ControlTest, PictureChangesSizeTheControlOnlyWithAutoSizeAndNoAlign) {
    TSkivoscreen c;
    int changes = 0;
    c.OnChange = [&](pic::TCustomSkivoscreen* sender) {
        EXPECT_EQ(sender, &c);
        ++changes;
    };
    auto p = PictureOf(Bitmap(30, 20, 0));
    c.SetPicture(&p);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(c.Width(), 30);
    EXPECT_EQ(c.Height(), 20);

    // With alClient the alignment wins over AutoSize: the 50 x 60 picture leaves the width at 30,
    // and only the parent resize changes the size, to the parent's full 300 x 200.
    c.Align = pic::alClient;
    auto q = PictureOf(Bitmap(50, 60, 0));
    c.SetPicture(&q);
    EXPECT_EQ(c.Width(), 30);
    c.ParentResized(300, 200);
    EXPECT_EQ(c.ClientRect(), (Rect{0, 0, 300, 200}));

    c.Align = pic::alNone;
    c.SetAutoSize(false);
    c.SetPicture(&p);
    // AutoSize is off, so the width stays at the 300 the alignment gave it. Switching AutoSize
    // back on resizes to the current 30 x 20 picture at once.
    EXPECT_EQ(c.Width(), 300);
    c.SetAutoSize(true); // turning it on sizes at once
    EXPECT_EQ(c.Width(), 30);
    // Clearing the picture keeps the last size instead of shrinking.
    c.SetPicture(nullptr);
    EXPECT_FALSE(c.Picture().HasGraphic());
    EXPECT_EQ(c.Width(), 30);
    EXPECT_EQ(changes, 4);
}

// When a change can alter what is on screen, the invalidation covers the whole control in parent
// coordinates: (7, 9) plus 50 x 40 gives (7, 9, 57, 49).
TEST_F(ControlTest, SettersInvalidateOnlyWhenSomethingShows) {
    TSkivoscreen c;
    RecordingHost host;
    host.Control = &c;
    c.SetAutoSize(false);
    c.SetBounds(7, 9, 50, 40);
    c.SetHost(&host);

    // ScreenBitmap is still empty, so stretch and centre changes have nothing to move, and the
    // background mode has no background picture to show.
    c.SetStretch(true);           // nothing on screen yet
    c.SetBgMode(pic::bmCentered); // no background picture
    c.SetCenter(true);
    EXPECT_TRUE(host.Invalidated.empty());

    c.ScreenBitmap = Bitmap(10, 10, 0);
    // Stretch is already true, so setting it again sends nothing even though a frame now shows.
    c.SetStretch(true); // unchanged value
    EXPECT_TRUE(host.Invalidated.empty());
    c.SetStretchFine(true);
    ASSERT_EQ(host.Invalidated.size(), 1u);
    EXPECT_EQ(host.Invalidated[0], (Rect{7, 9, 57, 49}));

    auto bg = PictureOf(Bitmap(4, 4, 0));
    // Adding a background picture invalidates while the mode is bmCentered; switching the mode
    // then invalidates because a background picture now exists.
    c.SetBgPicture(&bg);
    EXPECT_EQ(host.Invalidated.size(), 2u);
    c.SetBgMode(pic::bmNone);
    EXPECT_EQ(host.Invalidated.size(), 3u);
    c.SetBgPicture(nullptr); // bmNone: a background change shows nothing
    EXPECT_EQ(host.Invalidated.size(), 3u);
}

// Each rectangle is cut to the 50 x 40 frame, mapped through the layout and offset by the client's
// (7, 9). Centred, the frame sits at (25, 30), so (40, 30, 60, 50) is cut to (40, 30, 50, 40) and
// ends at (72, 69, 82, 79). Plain stretch scales 2 across and 2.5 down; fine stretch scales 2 both
// ways into a box 10 down.
TEST_F(ControlTest, InvalidatePictureAreaMapsFrameToParentCoordinates) {
    struct Case {
        bool Center, Stretch, StretchFine;
        Rect R, Expected;
    };
    // Client 100 x 100 at (7, 9) in the parent; frame 50 x 40.
    const Case cases[] = {
        {false, false, false, {0, 0, 10, 10}, {7, 9, 17, 19}},
        {true, false, false, {0, 0, 10, 10}, {32, 39, 42, 49}},
        // Cut to the frame.
        {true, false, false, {40, 30, 60, 50}, {72, 69, 82, 79}},
        {false, false, false, {-5, -5, 3, 3}, {7, 9, 10, 12}},
        {false, true, false, {10, 10, 20, 20}, {27, 34, 47, 59}},
        // Frame fitted into (0, 10, 100, 90).
        {false, true, true, {10, 10, 20, 20}, {27, 39, 47, 59}},
        {false, true, true, {0, 0, 50, 40}, {7, 19, 107, 99}},
        {false, true, false, {1, 1, 2, 2}, {9, 12, 11, 14}},
    };
    for (const Case& k : cases) {
        TSkivoscreen c;
        RecordingHost host;
        host.Control = &c;
        c.SetAutoSize(false);
        c.SetBounds(7, 9, 100, 100);
        c.ScreenBitmap = Bitmap(50, 40, 0);
        c.SetCenter(k.Center);
        c.SetStretch(k.Stretch);
        c.SetStretchFine(k.StretchFine);
        c.UpdatePictureRect();
        // The host is attached only after all setters have run, so their effects are not recorded
        // and exactly one rectangle is expected, the one from InvalidatePictureArea.
        c.SetHost(&host);
        // In the last case the 2.5 vertical scale puts the top edge at 2.5, and the expected
        // rectangle has it at 3.
        c.InvalidatePictureArea(k.R);
        ASSERT_EQ(host.Invalidated.size(), 1u);
        EXPECT_EQ(host.Invalidated[0], k.Expected)
            << k.Center << k.Stretch << k.StretchFine << " (" << k.R.Left << "," << k.R.Top << ")";
    }
}

// --- Painting ------------------------------------------------------------------------------

struct PaintCase {
    const char* Name;
    pic::TBackgroundMode Mode;
    std::vector<std::string> Background; // empty: none
    std::vector<std::string> Screen;     // empty: none
    bool Center, Stretch, StretchFine;
    // Also gives the client size: the row length is the width and the row count the height.
    std::vector<std::string> Expected;
};

// Color is silver, so any pixel that is neither background nor frame reads 's'. UpdatePictureRect
// comes last because ScreenBitmap is assigned directly.
void Arrange(TestControl& c, const PaintCase& k, int w, int h) {
    c.SetAutoSize(false);
    c.SetBounds(0, 0, w, h);
    c.Color = Palette.at('s');
    c.SetBgMode(k.Mode);
    if (!k.Background.empty()) {
        auto bg = PictureOf(Picture(k.Background));
        c.SetBgPicture(&bg);
    }
    if (!k.Screen.empty())
        c.ScreenBitmap = Picture(k.Screen);
    c.SetCenter(k.Center);
    c.SetStretch(k.Stretch);
    c.SetStretchFine(k.StretchFine);
    c.UpdatePictureRect();
}

// Built once as a function-local static. In "centred large" the 7 x 6 background sits at ((6 - 7)
// / 2, (4 - 6) / 2) = (0, -1), so the client shows background rows 1 to 4 and columns 0 to 5.
const std::vector<PaintCase>& PaintCases() {
    static const std::vector<PaintCase> cases = {
        {"colour only",
         pic::bmTiled,
         {},
         {},
         false,
         false,
         false,
         {"ssssss", "ssssss", "ssssss", "ssssss"}},
        {"tiled",
         pic::bmTiled,
         {"rg", "by"},
         {},
         false,
         false,
         false,
         {"rgrgrg", "bybyby", "rgrgrg", "bybyby"}},
        {"tiled odd",
         pic::bmTiled,
         {"rgb", "ykm"},
         {},
         false,
         false,
         false,
         {"rgbrgb", "ykmykm", "rgbrgb", "ykmykm"}},
        {"none",
         pic::bmNone,
         {"rg", "by"},
         {},
         false,
         false,
         false,
         {"ssssss", "ssssss", "ssssss", "ssssss"}},
        {"stretched",
         pic::bmStretched,
         {"pp", "pp"},
         {},
         false,
         false,
         false,
         {"pppppp", "pppppp", "pppppp", "pppppp"}},
        {"centred small",
         pic::bmCentered,
         {"rg", "by"},
         {},
         false,
         false,
         false,
         {"ssssss", "ssrgss", "ssbyss", "ssssss"}},
        // Larger than the client: negative offset, cut.
        // -1 div 2 is 0: the wider background is not moved left.
        {"centred large",
         pic::bmCentered,
         {"rgbykmo", "ykmorgb", "bykmorg", "gbykmor", "kmorgby", "orgbykm"},
         {},
         false,
         false,
         false,
         {"ykmorg", "bykmor", "gbykmo", "kmorgb"}},
        {"frame at origin",
         pic::bmTiled,
         {"kk", "kk"},
         {"rg", "by"},
         false,
         false,
         false,
         {"rgkkkk", "bykkkk", "kkkkkk", "kkkkkk"}},
        {"frame centred",
         pic::bmNone,
         {},
         {"rg", "by"},
         true,
         false,
         false,
         {"ssssss", "ssrgss", "ssbyss", "ssssss"}},
        {"frame larger, centred",
         pic::bmNone,
         {},
         {"rgbykmoc", "ykmorgbc", "bykmorgc", "gbykmorc", "kmorgbyc", "orgbykmc"},
         true,
         false,
         false,
         {"kmorgb", "ykmorg", "bykmor", "morgby"}},
        {"frame stretched",
         pic::bmNone,
         {},
         {"rgb", "kmo"},
         false,
         true,
         false,
         {"rrggbb", "rrggbb", "kkmmoo", "kkmmoo"}},
        {"frame stretched fine",
         pic::bmTiled,
         {"yy"},
         {"rgb"},
         false,
         true,
         true,
         {"yyyyyy", "rrggbb", "rrggbb", "yyyyyy"}},
    };
    return cases;
}

// In "frame stretched fine" the 3 x 1 frame doubles to 6 x 2 and sits (4 - 2) / 2 = 1 row down,
// with yellow tiles above and below it. In "frame larger, centred" the 8 x 6 frame starts at (-1,
// -1).
TEST_F(ControlTest, PaintComposesColourBackgroundAndFrame) {
    for (const PaintCase& k : PaintCases()) {
        TestControl c;
        int w = int(k.Expected[0].size()), h = int(k.Expected.size());
        Arrange(c, k, w, h);
        // No host is attached; the check reads only PaintBuffer.
        c.PaintHandler();
        EXPECT_EQ(Letters(c.PaintBuffer), k.Expected) << k.Name;
    }
}

// A transition repaints only what InvalidatePictureArea marked; the composed buffer must then
// equal a full composition of the new frame.
TEST_F(ControlTest, ComposingTheDirtyAreaEqualsComposingEverything) {
    // Six layouts, three frame sizes and three changes give 54 combinations.
    struct Layout {
        bool Center, Stretch, StretchFine;
        pic::TBackgroundMode Mode;
    };
    const Layout layouts[] = {
        {false, false, false, pic::bmTiled},    {true, false, false, pic::bmCentered},
        {true, false, false, pic::bmStretched}, {false, true, false, pic::bmNone},
        {false, true, true, pic::bmTiled},      {true, true, true, pic::bmStretched}};
    // Only Right and Bottom are read, as width and height. The 40 x 30 frame is larger than the 31
    // x 17 client, so some layouts place it partly outside.
    const Rect frameSizes[] = {{0, 0, 13, 7}, {0, 0, 40, 30}, {0, 0, 19, 23}};
    // The third change reaches past the 13 x 7 and 19 x 23 frames. The pixel edits are cut to the
    // frame, but InvalidatePictureArea receives the uncut rectangle.
    const Rect changes[] = {{2, 1, 5, 4}, {0, 0, 1, 1}, {8, 3, 40, 30}};
    // Gives deterministic colours that differ between neighbouring pixels and between seeds; the
    // uint8_t casts wrap large products.
    auto pattern = [](int w, int h, int seed) {
        Bitmap b(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.SetPixel(x, y,
                           RGB(uint8_t(x * 7 + seed), uint8_t(y * 13 + seed * 3),
                               uint8_t((x ^ y) * 5 + seed)));
        return b;
    };
    for (const Layout& l : layouts) {
        for (const Rect& size : frameSizes) {
            for (const Rect& change : changes) {
                // Both controls go through the same set-up, so they differ only in whether the new
                // frame arrives as a marked change or as a full composition.
                auto setUp = [&](TestControl& c, const Bitmap& screen) {
                    c.SetAutoSize(false);
                    c.SetBounds(0, 0, 31, 17);
                    c.Color = RGB(1, 2, 3);
                    auto bg = PictureOf(pattern(5, 4, 90));
                    c.SetBgPicture(&bg);
                    c.SetBgMode(l.Mode);
                    c.ScreenBitmap = screen;
                    c.SetCenter(l.Center);
                    c.SetStretch(l.Stretch);
                    c.SetStretchFine(l.StretchFine);
                    c.UpdatePictureRect();
                };
                Bitmap before = pattern(size.Right, size.Bottom, 0);
                Bitmap after = before;
                Rect r = change.Intersect(after.Bounds());
                for (int y = r.Top; y < r.Bottom; ++y)
                    for (int x = r.Left; x < r.Right; ++x)
                        after.SetPixel(x, y, RGB(250, uint8_t(x), uint8_t(y)));

                // Composes the old frame fully, swaps in the new frame, marks only the changed
                // area and composes again. Any frame-dependent pixel the mark misses stays stale
                // and breaks the comparison.
                TestControl c;
                setUp(c, before);
                c.ComposeDirty();
                c.ScreenBitmap = after;
                c.InvalidatePictureArea(change);
                c.ComposeDirty();

                // Reference control that has only ever seen the new frame.
                TestControl fresh;
                setUp(fresh, after);
                fresh.ComposeDirty();
                EXPECT_TRUE(c.PaintBuffer == fresh.PaintBuffer)
                    << l.Center << l.Stretch << l.StretchFine << int(l.Mode) << " frame "
                    << size.Right << "x" << size.Bottom << " change " << change.Left << ","
                    << change.Top;
            }
        }
    }
}

// Composition happens only in ComposeDirty. The first call fills the 4 x 2 client with Color.
// Refresh with no host then leaves PaintBuffer unchanged until the next ComposeDirty draws the 2 x
// 2 frame at the origin.
TEST_F(ControlTest, HeadlessRepaintComposesOnlyWhenAsked) {
    TestControl c;
    c.SetAutoSize(false);
    c.SetBounds(0, 0, 4, 2);
    c.Color = Palette.at('r');
    c.ComposeDirty();
    EXPECT_EQ(Letters(c.PaintBuffer), (std::vector<std::string>{"rrrr", "rrrr"}));
    c.ScreenBitmap = Picture({"gg", "gg"});
    c.UpdatePictureRect();
    c.Refresh();
    EXPECT_EQ(Letters(c.PaintBuffer), (std::vector<std::string>{"rrrr", "rrrr"}));
    c.ComposeDirty();
    EXPECT_EQ(Letters(c.PaintBuffer), (std::vector<std::string>{"ggrr", "ggrr"}));
    // The control's own colour change is not a repaint request; Invalidate is.
    c.Color = Palette.at('b');
    c.ComposeDirty();
    EXPECT_EQ(Letters(c.PaintBuffer), (std::vector<std::string>{"ggrr", "ggrr"}));
    c.Invalidate();
    c.ComposeDirty();
    EXPECT_EQ(Letters(c.PaintBuffer), (std::vector<std::string>{"ggbb", "ggbb"}));
}

// ComposeDirty repaints only marked areas, yet after ClearOldPicture it redraws all three pixels
// in Color. So ClearOldPicture must mark the area as well as emptying ScreenBitmap.
TEST_F(ControlTest, ClearOldPictureShowsColourAndBackgroundAgain) {
    TestControl c;
    c.SetAutoSize(false);
    c.SetBounds(0, 0, 3, 1);
    c.Color = Palette.at('k');
    c.ScreenBitmap = Picture({"rgb"});
    c.UpdatePictureRect();
    c.ComposeDirty();
    EXPECT_EQ(Letters(c.PaintBuffer), (std::vector<std::string>{"rgb"}));
    c.ClearOldPicture();
    EXPECT_TRUE(c.ScreenBitmap.Empty());
    c.ComposeDirty();
    EXPECT_EQ(Letters(c.PaintBuffer), (std::vector<std::string>{"kkk"}));
}

// While Running, ClearOldPicture leaves ScreenBitmap untouched; only after StopTransition does the
// same call empty it.
TEST_F(ControlTest, ClearOldPictureLeavesARunningTransitionAlone) {
    TestControl c;
    c.SetAutoSize(false);
    c.SetBounds(0, 0, 3, 1);
    c.Color = Palette.at('k');
    auto p = PictureOf(Picture({"rgb"}));
    c.SetPicture(&p);
    c.SetManual(true); // the transition stays running until stopped
    c.StartTransition();
    ASSERT_TRUE(c.Running());
    // Copied so the comparison is against the frame as it stood before the call.
    const Bitmap frame = c.ScreenBitmap;
    c.ClearOldPicture();
    EXPECT_TRUE(c.ScreenBitmap == frame);
    c.StopTransition();
    c.ClearOldPicture();
    EXPECT_TRUE(c.ScreenBitmap.Empty());
}

// Records what Painting showed while it painted and can fail on request.
class ProbeControl : public TSkivoscreen {
public:
    // When set, Paint throws after its nested call and before the base painting.
    bool Throw = false;
    // One entry per Paint call, holding what Painting() reported from inside it.
    std::vector<bool> PaintingSeen;
    void Paint() override {
        PaintingSeen.push_back(Painting());
        PaintHandler(); // a nested request while painting is dropped
        if (Throw)
            throw std::runtime_error("paint failed");
        TSkivoscreen::Paint();
    }
};

// Presented rectangles are in client coordinates, unlike invalidations, which are in parent
// coordinates: the control at (5, 6) presents (0, 0, 20, 10) for its whole area.
TEST_F(ControlTest, PaintHandlerPaintsOnceOnTheMainThreadAndPresents) {
    ProbeControl c;
    RecordingHost host;
    host.Control = &c;
    c.SetAutoSize(false);
    c.SetBounds(5, 6, 20, 10);
    c.SetHost(&host);

    c.Update(); // first paint: the buffer has no content yet, so all of it
    ASSERT_EQ(host.Presented.size(), 1u);
    EXPECT_EQ(host.Presented[0], (Rect{0, 0, 20, 10}));
    // A single entry: the nested PaintHandler inside Paint did not paint again, and Painting was
    // true inside and false afterwards.
    EXPECT_EQ(c.PaintingSeen, (std::vector<bool>{true}));
    EXPECT_FALSE(c.Painting());

    c.ScreenBitmap = Bitmap(8, 8, 0);
    c.UpdatePictureRect();
    c.InvalidatePictureArea({2, 3, 4, 5});
    // The frame is neither centred nor stretched, so the marked area (2, 3, 4, 5) is presented
    // unchanged.
    c.Update();
    ASSERT_EQ(host.Presented.size(), 2u);
    EXPECT_EQ(host.Presented[1], (Rect{2, 3, 4, 5}));

    c.Update(); // an expose: nothing marked, everything shown again
    EXPECT_EQ(host.Presented.back(), (Rect{0, 0, 20, 10}));

    // A call from a thread other than the one SetUp marked paints nothing: neither Presented nor
    // PaintingSeen grows past three.
    std::thread other([&] { c.PaintHandler(); });
    other.join();
    EXPECT_EQ(host.Presented.size(), 3u);
    EXPECT_EQ(c.PaintingSeen.size(), 3u);

    c.Throw = true;
    c.Invalidate();
    // The exception leaves PaintHandler, yet Painting is reset and nothing is presented.
    EXPECT_THROW(c.PaintHandler(), std::runtime_error);
    EXPECT_FALSE(c.Painting());
    EXPECT_EQ(host.Presented.size(), 3u);
    c.Throw = false;
    c.PaintHandler(); // the area is still marked after the failure
    EXPECT_EQ(host.Presented.back(), (Rect{0, 0, 20, 10}));
}

// Handlers receive the control as sender; calling MouseEnter before any handler is set must not
// record anything.
TEST_F(ControlTest, MouseEventsReachTheirHandlers) {
    TSkivoscreen c;
    std::string seen;
    c.MouseEnter(); // unassigned: nothing happens
    c.OnMouseEnter = [&](pic::TCustomSkivoscreen* s) { seen += s == &c ? "E" : "?"; };
    c.OnMouseLeave = [&](pic::TCustomSkivoscreen* s) { seen += s == &c ? "L" : "?"; };
    c.MouseEnter();
    c.MouseLeave();
    EXPECT_EQ(seen, "EL");
}

// --- Captions ------------------------------------------------------------------------------

TEST_F(ControlTest, CaptionIsPlacedFromTheTextMetrics) {
    gfx::Font font;
    font.Name = "Arial";
    font.Size = 14;
    font.Color = RGB(200, 0, 0);
    const std::string text = "Harbour at dusk";
    auto face = gfx::FontFace::Open(font);
    // Expected positions are computed from the same font face the control is given, not from fixed
    // numbers.
    const int tw = face->TextWidth(text), th = face->TextHeight(text);
    ASSERT_GT(tw, 0);
    ASSERT_GT(th, 0);

    // Position is a raw code cast to TCaptionPosition so that an unlisted value (9) can be tried.
    // ContentHeight sets the picture area, and X, Y is where the text must land.
    struct Case {
        const char* Name;
        int W, H;
        uint8_t Position;
        int ContentHeight, Left, Top;
        int X, Y;
    };
    const int W = 400, H = 300;
    // With 200 rows of content in a 300-high control, the picture starts (300 - 200) / 2 = 50
    // down. Below is therefore 50 + 200 + 10 and above is 50 - (th + 10). Above a full-height
    // picture there is no room, so the text falls back to 10. Unknown codes act like bottom. Given
    // coordinates are clamped into 0..W - tw and 0..H - th. Text wider than the control starts at
    // 0.
    const Case cases[] = {
        {"below", W, H, 1, 200, 0, 0, (W - tw) / 2, 50 + 200 + 10},
        {"above", W, H, 2, 200, 0, 0, (W - tw) / 2, 50 - (th + 10)},
        {"above a full-height picture", W, H, 2, H, 0, 0, (W - tw) / 2, 10},
        {"below a full-height picture", W, H, 1, H, 0, 0, (W - tw) / 2, H + 10},
        {"bottom", W, H, 3, 200, 0, 0, (W - tw) / 2, H - (th + 10)},
        {"top", W, H, 4, 200, 0, 0, (W - tw) / 2, 10},
        {"unknown code", W, H, 9, 200, 0, 0, (W - tw) / 2, H - (th + 10)},
        {"wider than the control", tw - 20, H, 4, 200, 0, 0, 0, 10},
        {"given", W, H, 5, 200, 33, 44, 33, 44},
        {"given negative", W, H, 5, 200, -5, -9, 0, 0},
        {"given beyond", W, H, 5, 200, W + 1, H + 1, W - tw, H - th},
    };
    for (const Case& k : cases) {
        TSkivoscreen c;
        c.SetAutoSize(false);
        c.SetBounds(0, 0, k.W, k.H);
        c.CaptionFont = font;
        c.CaptionText = text;
        c.CaptionPosition = pic::TCaptionPosition(k.Position);
        c.CaptionLeft = k.Left;
        c.CaptionTop = k.Top;
        c.ContentRect = {0, 0, 10, k.ContentHeight};
        Bitmap got(k.W, k.H, RGB(255, 255, 255));
        c.DrawCaption(got);
        Bitmap expected(k.W, k.H, RGB(255, 255, 255));
        face->TextOut(expected, k.X, k.Y, text, font.Color);
        EXPECT_TRUE(got == expected) << k.Name;
        // Unless the expected text starts below the bottom edge, drawing it must change the blank
        // bitmap. This keeps a case from passing because neither side drew anything.
        EXPECT_FALSE(expected == Bitmap(k.W, k.H, RGB(255, 255, 255)) && k.Y < k.H) << k.Name;
    }
}

// A caption needs both parts: text with position None draws nothing, and empty text with Top draws
// nothing either. The font is read at draw time, so a later size and colour change shows at once.
TEST_F(ControlTest, CaptionNeedsTextAndAPositionAndFollowsFontChanges) {
    TSkivoscreen c;
    c.SetAutoSize(false);
    c.SetBounds(0, 0, 200, 80);
    c.CaptionFont.Name = "Arial";
    c.CaptionFont.Size = 10;
    const Bitmap blank(200, 80, RGB(255, 255, 255));
    Bitmap canvas = blank;
    c.CaptionText = "Gone fishing";
    c.DrawCaption(canvas); // position 0
    c.CaptionText.clear();
    c.CaptionPosition = pic::TCaptionPosition::Top;
    c.DrawCaption(canvas);
    EXPECT_TRUE(canvas == blank);

    c.CaptionText = "Gone fishing";
    c.DrawCaption(canvas);
    EXPECT_FALSE(canvas == blank);

    c.CaptionFont.Size = 20;
    c.CaptionFont.Color = RGB(0, 0, 255);
    canvas = blank;
    c.DrawCaption(canvas);
    auto big = gfx::FontFace::Open(c.CaptionFont);
    Bitmap expected = blank;
    // Top placement: centred across, 10 from the top.
    big->TextOut(expected, (200 - big->TextWidth("Gone fishing")) / 2, 10, "Gone fishing",
                 RGB(0, 0, 255));
    EXPECT_TRUE(canvas == expected);
}

} // namespace
