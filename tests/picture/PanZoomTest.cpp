// The slow pan and zoom of a standing picture: the motion frame on small bitmaps, the control
// carrying it into the next transition, and the show running it only when asked to.

#include "picture/PanZoom.h"
#include "gfx/Codecs.h"
#include "picture/Skivoscreen.h"
#include "platform/MainThread.h"
#include "settings/ExtraSettings.h"
#include "settings/SaverSetting.h"
#include "show/FullscreenFormP.h"
#include "support/ExifPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace exifpictures;

namespace {

// Blue is the only channel the ramp in Still never sets, and it sits at bit 16. Any nonzero `c >>
// 16` inside the picture therefore means a bar pixel was sampled or blended in.
constexpr TColor Bar = RGB(0, 0, 255);
// Magenta cannot come from the ramp, which has no blue, or from the bars, which have no red. A
// pixel still holding it was never written.
constexpr TColor Untouched = RGB(255, 0, 255);

// A still with blue bars around a picture that has no blue at all: a red ramp across, a green
// ramp down, so that any bar pixel drawn into the picture shows, and the zoom can be measured.
gfx::Bitmap Still(int w, int h, const gfx::Rect& area) {
    // The whole bitmap starts as bar, and only the pixels inside area are replaced by the ramp.
    gfx::Bitmap b(w, h, Bar);
    // Each ramp runs 0..255 across the area. For area {4, 6, 60, 42} (56 wide), x = 4 gives red 0
    // and x = 59 gives 55 * 255 / 55 = 255. An area one pixel wide or tall would divide by zero.
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            b.SetPixel(x, y,
                       RGB((x - area.Left) * 255 / (area.Width() - 1),
                           (y - area.Top) * 255 / (area.Height() - 1), 0));
    return b;
}

// Red is the low byte under the same layout that puts blue at bit 16.
int Red(TColor c) {
    return int(c & 255);
}

TEST(PanZoom, FrameStaysInsideThePictureAndZoomsSteadily) {
    const struct {
        int W, H;
        gfx::Rect Area;
    } shapes[] = {{64, 48, {4, 6, 60, 42}}, {40, 40, {0, 0, 40, 40}}, {9, 30, {3, 0, 6, 30}}};
    for (const auto& s : shapes)
        for (uint32_t corner = 0; corner < 4; ++corner) {
            const gfx::Bitmap still = Still(s.W, s.H, s.Area);
            const pic::TPanZoom motion = pic::PanZoomTowardCorner(corner, 1.2);
            // One scratch is reused across all five progress steps of a shape and corner.
            pic::TPanZoomScratch scratch;
            const gfx::Rect a = s.Area;
            const int midY = (a.Top + a.Bottom) / 2;
            // Every span is at most 255, so the first comparison always passes.
            int lastSpan = 256;
            for (double p : {0.0, 0.1, 0.4, 0.7, 1.0}) {
                // The frame is refilled each step, so writes outside the area cannot hide behind
                // an earlier step's output.
                gfx::Bitmap out(s.W, s.H, Untouched);
                pic::ComposePanZoom(still, a, motion, p, out, scratch);
                SCOPED_TRACE(::testing::Message()
                             << s.W << "x" << s.H << " corner " << corner << " progress " << p);
                for (int y = 0; y < s.H; ++y)
                    for (int x = 0; x < s.W; ++x) {
                        const TColor c = out.Pixel(x, y);
                        if (!a.Contains(x, y)) {
                            ASSERT_EQ(c, Untouched) << x << "," << y;
                        } else if (p == 0.0) {
                            ASSERT_EQ(c, still.Pixel(x, y)) << x << "," << y;
                        } else {
                            ASSERT_EQ(c >> 16, 0u)
                                << "bar drawn into the picture at " << x << "," << y;
                        }
                    }
                // The red ramp seen across the picture narrows as the view closes in.
                const int span = Red(out.Pixel(a.Right - 1, midY)) - Red(out.Pixel(a.Left, midY));
                // The third shape's 3 columns round too coarsely for the ramp's span to narrow
                // measurably.
                if (a.Width() > 8) {
                    EXPECT_LE(span, lastSpan);
                    if (p == 1.0) {
                        // The bound is 255 * 9 / 10 = 229 in integer arithmetic, so at full
                        // progress the view shows at most about nine tenths of the ramp.
                        EXPECT_LT(span, 255 * 9 / 10);
                    }
                }
                lastSpan = span;
                // The corner the view drifts to stays where it was.
                const int edgeX = corner & 1 ? a.Right - 1 : a.Left;
                const int edgeY = corner & 2 ? a.Bottom - 1 : a.Top;
                // The tolerance is one ramp step plus one. For the 56-wide area that is 255 / 55 +
                // 1 = 5.
                EXPECT_NEAR(Red(out.Pixel(edgeX, edgeY)), Red(still.Pixel(edgeX, edgeY)),
                            255 / (a.Width() - 1) + 1);
            }
        }
}

// Plain bilinear sampling in floating point, for comparison with the fast forms.
TColor Reference(const gfx::Bitmap& still, const gfx::Rect& a, const pic::TPanZoom& m, double p,
                 int x, int y) {
    // Zoom grows linearly from 1 at progress 0 to EndZoom at progress 1. With EndZoom 1.1 and p =
    // 0.3 it is 1.03.
    const double zoom = 1 + (m.EndZoom - 1) * p;
    const double vw = a.Width() / zoom, vh = a.Height() / zoom;
    // The view's origin takes the given fraction of the slack the zoom leaves. A target of 0 keeps
    // the left edge fixed and 1 keeps the right. For 78 columns at zoom 1.1, vw is about 70.9 and
    // the slack about 7.1.
    const double ox = a.Left + (a.Width() - vw) * m.TargetX;
    const double oy = a.Top + (a.Height() - vh) * m.TargetY;
    // Pixel centres are mapped with the half-pixel offsets. The clamp keeps every sample inside
    // the area, so no bar colour is ever blended in.
    const double sx = std::clamp(ox + (x - a.Left + 0.5) * vw / a.Width() - 0.5, double(a.Left),
                                 double(a.Right - 1));
    const double sy = std::clamp(oy + (y - a.Top + 0.5) * vh / a.Height() - 0.5, double(a.Top),
                                 double(a.Bottom - 1));
    const int x0 = int(sx), y0 = int(sy);
    // At the last column or row, the neighbour falls back to the same pixel; there fx or fy is
    // zero anyway.
    const int x1 = std::min(x0 + 1, a.Right - 1), y1 = std::min(y0 + 1, a.Bottom - 1);
    const double fx = sx - x0, fy = sy - y0;
    TColor result = 0;
    // Only three 8-bit channels are built, so the top byte of the result stays zero.
    for (int shift : {0, 8, 16}) {
        auto ch = [&](int px, int py) { return double((still.Pixel(px, py) >> shift) & 255); };
        const double v = (ch(x0, y0) * (1 - fx) + ch(x1, y0) * fx) * (1 - fy) +
                         (ch(x0, y1) * (1 - fx) + ch(x1, y1) * fx) * fy;
        // Rounding here may differ from the fast forms, which is why comparisons allow 2 per
        // channel.
        result |= TColor(std::lround(v)) << shift;
    }
    return result;
}

TEST(PanZoom, MatchesPlainBilinearSampling) {
    // Wide enough for the four-column form, with the picture reaching the right edge.
    const gfx::Rect area{5, 3, 83, 37};
    gfx::Bitmap still(83, 40);
    uint32_t seed = 12345;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 83; ++x) {
            // A fixed linear congruential step gives the same noise each run. The shift drops the
            // weakest low bits before masking to 24 bits.
            seed = seed * 1103515245u + 12345u;
            still.SetPixel(x, y, TColor(seed >> 8) & 0xFFFFFF);
        }
    pic::TPanZoomScratch scratch;
    for (uint32_t corner = 0; corner < 4; ++corner)
        for (double p : {0.3, 1.0}) {
            const pic::TPanZoom m = pic::PanZoomTowardCorner(corner, 1.1);
            // Starting from a copy of the still means only the area needs comparing.
            gfx::Bitmap out = still;
            pic::ComposePanZoom(still, area, m, p, out, scratch);
            for (int y = area.Top; y < area.Bottom; ++y)
                for (int x = area.Left; x < area.Right; ++x) {
                    const TColor got = out.Pixel(x, y), want = Reference(still, area, m, p, x, y);
                    // Each channel may differ from the floating-point reference by 2.
                    for (int shift : {0, 8, 16})
                        ASSERT_NEAR(int((got >> shift) & 255), int((want >> shift) & 255), 2)
                            << x << "," << y << " corner " << corner << " progress " << p;
                }
        }
}

TEST(PanZoom, FrameOfSomeMegapixelsDrawnInTwoHalvesMatchesPlainSampling) {
    // Past the size where the rows split across two threads, with an odd number of rows.
    const gfx::Rect area{3, 5, 1697, 1196};
    gfx::Bitmap still(1700, 1200);
    uint32_t seed = 777;
    for (int y = 0; y < still.Height(); ++y)
        for (int x = 0; x < still.Width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            still.SetPixel(x, y, TColor(seed >> 8) & 0xFFFFFF);
        }
    pic::TPanZoomScratch scratch;
    const pic::TPanZoom m = pic::PanZoomTowardCorner(2, 1.1);
    gfx::Bitmap out = still;
    pic::ComposePanZoom(still, area, m, 0.7, out, scratch);
    // Mismatches are counted rather than asserted one by one, since about six million channel
    // values are compared.
    int wrong = 0;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) {
            const TColor got = out.Pixel(x, y), want = Reference(still, area, m, 0.7, x, y);
            for (int shift : {0, 8, 16})
                wrong += std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)) > 2;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(PanZoom, NothingOutsideTheFrameIsTouched) {
    gfx::Bitmap still(8, 8, Bar), out(8, 8, Untouched);
    pic::TPanZoomScratch scratch;
    // This area lies wholly outside the 8 by 8 frame; the next one is empty. Neither may write
    // anything.
    pic::ComposePanZoom(still, {10, 10, 20, 20}, {}, 0.5, out, scratch);
    pic::ComposePanZoom(still, {}, {}, 0.5, out, scratch);
    EXPECT_TRUE(out == gfx::Bitmap(8, 8, Untouched));
    // A partly outside area is clipped to the frame.
    pic::ComposePanZoom(still, {-4, -4, 4, 4}, {}, 1.0, out, scratch);
    EXPECT_EQ(out.Pixel(3, 3), Bar);
    EXPECT_EQ(out.Pixel(4, 4), Untouched);
}

// The control with its composition open to the tests.
class Control : public pic::TSkivoscreen {
public:
    using TCustomSkivoscreen::ComposeDirty;
};

// A 64 x 32 picture on a 64 x 64 screen: bars above and below.
class PanZoomShow : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetMainThread();
        gfx::Bitmap picture = Still(64, 32, {0, 0, 64, 32});
        Path = Folder.Path("p.bmp");
        gfx::SaveBmp(picture, Path);
        // The settings are global, so each test starts from defaults with a one-picture list and a
        // plain background colour.
        settings::SaverSetting = settings::TSaverSetting{};
        settings::SaverSetting.PictureList =
            std::make_shared<settings::TStringList>(settings::TStringList{Path});
        settings::SaverSetting.Back_Mode_UseColor = true;
        settings::SaverSetting.ImageInterval = 5;
    }
    // ExtraSetting is reset here because the show test changes PanZoom.
    void TearDown() override { settings::ExtraSetting = settings::TExtraSetting{}; }
    // With these values the first StartTransition in the tests below has ended when it returns, as
    // they assert.
    static void Prepare(pic::TCustomSkivoscreen& c) {
        c.SetBounds(0, 0, 64, 64);
        c.Threaded = false;
        c.Delay = 0;
        c.SetStep(100);
        c.Style = 1;
    }
    testsupport::TempFolder Folder;
    std::string Path;
};

TEST_F(PanZoomShow, BarsStayAndTheNextTransitionStartsFromTheMovedFrame) {
    Control c;
    c.SetAutoSize(false);
    Prepare(c);
    // Fitting and centring the 64 by 32 picture on the 64 by 64 control leaves it on rows 16..47,
    // with White bars above and below.
    c.FitToControl = true;
    c.SetCenter(true);
    c.Color = White;
    c.LoadPictureFile(Path);
    c.StartTransition();
    ASSERT_FALSE(c.Running());
    // PaintBuffer is read only after ComposeDirty has drawn the current state into it.
    c.ComposeDirty();
    const gfx::Bitmap before = c.PaintBuffer;
    ASSERT_TRUE(c.BeginMotion(pic::PanZoomTowardCorner(3, 1.2)));
    c.MotionFrame(1.0);
    c.ComposeDirty();
    const gfx::Bitmap moved = c.PaintBuffer;
    int changed = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool bar = y < 16 || y >= 48;
            if (bar)
                ASSERT_EQ(moved.Pixel(x, y), White) << x << "," << y;
            else
                changed += moved.Pixel(x, y) != before.Pixel(x, y);
        }
    // More than half of the 2048 picture pixels must differ from the unmoved frame.
    EXPECT_GT(changed, 64 * 32 / 2);

    // The next transition's old content is the moved frame, not the still.
    c.SetManual(true);
    c.LoadPictureFile(Path);
    c.StartTransition();
    ASSERT_TRUE(c.Running());
    ASSERT_NE(c.OldBitmap(), nullptr);
    EXPECT_FALSE(c.InMotion());
    // OldBitmap is indexed relative to PictureRect, hence the offsets.
    const gfx::Rect r = c.PictureRect;
    for (int y : {20, 32, 47})
        for (int x : {0, 31, 63})
            EXPECT_EQ(c.OldBitmap()->Pixel(x - r.Left, y - r.Top), moved.Pixel(x, y))
                << x << "," << y;
    c.MotionFrame(0.5); // ignored while the transition runs
    c.StopTransition();
}

TEST_F(PanZoomShow, TheCaptionStandsWhileThePictureMoves) {
    // The lambda builds the same control with or without a caption and returns its frame before
    // and after full motion.
    auto shown = [&](bool caption) {
        Control c;
        c.SetAutoSize(false);
        Prepare(c);
        c.FitToControl = true;
        c.SetCenter(true);
        c.Color = White;
        if (caption) {
            c.CaptionFont.Name = "Arial";
            c.CaptionFont.Size = 8;
            // The caption is White like the bars, so it can only show where it lies over the
            // picture.
            c.CaptionFont.Color = White;
            c.CaptionText = "Pier";
            c.CaptionPosition = pic::TCaptionPosition::AbovePicture;
        }
        c.LoadPictureFile(Path);
        c.StartTransition();
        c.ComposeDirty();
        gfx::Bitmap before = c.PaintBuffer;
        EXPECT_TRUE(c.BeginMotion(pic::PanZoomTowardCorner(0, 1.2)));
        c.MotionFrame(1.0);
        c.ComposeDirty();
        return std::pair{before, c.PaintBuffer};
    };
    const auto [plain, plainMoved] = shown(false);
    const auto [captioned, moved] = shown(true);
    int captionPixels = 0, movedPixels = 0;
    for (int y = 16; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // A pixel that differs from the plain still is caption. It must stay unchanged after
            // the picture moves.
            if (captioned.Pixel(x, y) != plain.Pixel(x, y)) {
                ++captionPixels;
                ASSERT_EQ(moved.Pixel(x, y), captioned.Pixel(x, y)) << x << "," << y;
            } else {
                movedPixels += moved.Pixel(x, y) != captioned.Pixel(x, y);
                // Every other pixel must move exactly as it does without a caption.
                ASSERT_EQ(moved.Pixel(x, y), plainMoved.Pixel(x, y)) << x << "," << y;
            }
        }
    // This guards against a caption that was never drawn, which would make the loop prove nothing.
    EXPECT_GT(captionPixels, 10);
    EXPECT_GT(movedPixels, 64 * 32 / 2);
}

TEST_F(PanZoomShow, RunsOnlyInTheFullScreenShowWithTheSettingOn) {
    for (bool on : {false, true})
        for (bool preview : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "on " << on << " preview " << preview);
            settings::ExtraSetting.PanZoom = on;
            show::TRunSkivoscreen driver(nullptr, preview);
            Prepare(*driver.Viewer);
            driver.ShowTimerTick(); // loads the picture and runs its transition to the end
            ASSERT_FALSE(driver.Viewer->Running());
            // Motion runs only with the setting on and outside preview.
            EXPECT_EQ(driver.MotionTimer.Enabled(), on && !preview);
            EXPECT_EQ(driver.Viewer->InMotion(), on && !preview);
            // The next picture's transition stops the motion; its end starts it again.
            driver.Viewer->SetManual(true);
            // The manual transition keeps running, and while it does the motion timer stays off.
            driver.ShowTimerTick();
            EXPECT_TRUE(driver.Viewer->Running());
            EXPECT_FALSE(driver.MotionTimer.Enabled());
            // Leaving manual mode must let the motion timer start again under the same condition
            // as before.
            driver.Viewer->SetManual(false);
            EXPECT_EQ(driver.MotionTimer.Enabled(), on && !preview);
        }
}

} // namespace
