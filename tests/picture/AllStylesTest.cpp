// Every effect number through the real frame composition: the ends of a transition show the
// two pictures, and random effects repeat for a seed.

#include "support/TestPictures.h"

#include "picture/ComposeFrame.h"
#include "picture/Effects.h"
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int Step = 4;

// The frame of a style at a progress, composed from the old content and the new picture.
const gfx::Bitmap& Frame(gfx::Bitmap& screen, const gfx::Bitmap& old, const gfx::Bitmap& fresh,
                         int style, int progress, uint32_t seed, bool plain = false) {
    static pic::TEffectScratch scratch;
    // Every pixel of a frame must be written: leftovers of an earlier frame would hide it.
    screen.SetSize(fresh.Width(), fresh.Height());
    screen.Fill(gfx::RGB(1, 254, 3));
    platform::RandSeed(seed);
    pic::TComposeOptions options;
    options.ForcePlain = plain;
    pic::ComposeFrame(pic::Effect(style),
                      pic::MakeFrameVars(fresh.Width(), fresh.Height(), progress, Step), old, fresh,
                      screen, scratch, options);
    return screen;
}

// Pixels where the earlier pieces of a multi-piece style may draw at progress 0; each of
// those pieces must be at most one pixel thin there.
std::vector<bool> EarlierPiecesAtStart(int style, int w, int h, int step) {
    std::vector<bool> mask(size_t(w) * size_t(h), false);
    const pic::TEffect& e = pic::Effect(style);
    if (e.Kind != pic::TEffectKind::Pieces)
        return mask;
    std::vector<pic::TPiece> pieces;
    e.Pieces(pic::MakeFrameVars(w, h, 0, step), pieces);
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        gfx::Rect d = pieces[i].D.Intersect({0, 0, w, h});
        if (d.IsEmpty())
            continue;
        EXPECT_LE(std::min(d.Width(), d.Height()), 1) << "style " << style << " piece " << i;
        for (int y = d.Top; y < d.Bottom; ++y)
            for (int x = d.Left; x < d.Right; ++x)
                mask[size_t(y) * size_t(w) + size_t(x)] = true;
    }
    return mask;
}

TEST(TransitionAllStyles, EndsShowTheTwoPicturesAndSeedsRepeat) {
    platform::SetMainThread();
    struct Size {
        int W, H;
    };
    // Odd sizes catch off-by-one halves; the tall one takes the other branch of the frame
    // variables.
    for (Size size : {Size{41, 29}, Size{29, 41}}) {
        gfx::Bitmap old = testpics::Photo(size.W, size.H, 3);
        gfx::Bitmap fresh = testpics::Pattern(size.W, size.H, 4);
        gfx::Bitmap screen;
        for (int style = 0; style < 128; ++style) {
            SCOPED_TRACE(testing::Message()
                         << "style " << style << " frame " << size.W << "x" << size.H);
            const pic::TEffect& effect = pic::Effect(style);
            ASSERT_NE(effect.Kind, pic::TEffectKind::None) << "no effect";
            // Each row sets exactly the function its kind calls.
            EXPECT_EQ(effect.Pieces != nullptr, effect.Kind == pic::TEffectKind::Pieces);
            EXPECT_EQ(effect.Region != nullptr, effect.Kind == pic::TEffectKind::Region);
            EXPECT_EQ(effect.Pixels != nullptr, effect.Kind == pic::TEffectKind::Pixels);

            EXPECT_EQ(Frame(screen, old, fresh, style, 100, 1), fresh);

            const gfx::Bitmap& start = Frame(screen, old, fresh, style, 0, 1);
            if (style == 0) {
                EXPECT_EQ(start, fresh); // a cut shows the new picture whenever it draws
            } else {
                std::vector<bool> allowed = EarlierPiecesAtStart(style, size.W, size.H, Step);
                int wrong = 0;
                for (int y = 0; y < size.H; ++y)
                    for (int x = 0; x < size.W; ++x)
                        if (!allowed[size_t(y) * size_t(size.W) + size_t(x)] &&
                            start.Pixel(x, y) != old.Pixel(x, y))
                            ++wrong;
                EXPECT_EQ(wrong, 0) << "pixels changed at progress 0";
            }

            for (int progress : {0, 1, 37, 99, 100}) {
                SCOPED_TRACE(testing::Message() << "progress " << progress);
                gfx::Bitmap first = Frame(screen, old, fresh, style, progress, 7);
                EXPECT_EQ(Frame(screen, old, fresh, style, progress, 7), first) << "not repeatable";
                // The plain composition must give the same frame as the direct one.
                EXPECT_EQ(Frame(screen, old, fresh, style, progress, 7, true), first)
                    << "plain and direct differ";
            }
        }
    }
}

} // namespace
