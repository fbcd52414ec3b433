#pragma once
// One transition frame: the old content, then the new picture through the effect. The picture
// control calls ComposeFrame for every frame it shows; headless rendering, tests and benchmarks
// call it directly with bitmaps of their own.
//
// There are two ways to the same frame. The plain one copies the old content whole and lets the
// effect draw over it; the direct one copies the old content only where the effect leaves it
// showing, so most frames write each pixel once instead of twice. The direct one is taken when
// nobody looks at the frame between the two steps and screen and old are the same size, unless
// a switch forces the plain one.

#include "gfx/Bitmap.h"
#include "picture/Effects.h"

#include <functional>
#include <span>

namespace pic {

struct TComposeOptions {
    // Take the plain way whatever the frame.
    bool ForcePlain = false;
    // Called with the old content in screen before the effect draws; makes the frame plain.
    std::function<void(gfx::Bitmap& screen)> BeforeEffect;
    // The cut (style 0) draws its frame through this instead of showing the new picture.
    std::function<void(gfx::Bitmap& screen)> CustomCut;
};

struct TFrameResult {
    // Areas of the frame the effect changed, in frame coordinates and drawing order; they point
    // into the scratch and stay valid until its next frame. Empty for an effect of kind None.
    std::span<const gfx::Rect> Changed;
    // A plain cut: the frame is the new picture and ends the transition.
    bool Complete = false;
};

// The frame of effect at v (v.P is the progress) into screen: old is the content the new
// picture replaces, picture the new picture (both of the frame's size). Draws the random
// numbers the effect needs, and nothing else outside its arguments.
TFrameResult ComposeFrame(const TEffect& effect, const TFrameVars& v, const gfx::Bitmap& old,
                          const gfx::Bitmap& picture, gfx::Bitmap& screen, TEffectScratch& scratch,
                          const TComposeOptions& options = {});

// The two ways, each on its own; ComposeFrame chooses between them once per frame.
bool CanComposeDirect(const TEffect& effect, const gfx::Bitmap& old, const gfx::Bitmap& screen,
                      const TComposeOptions& options);
TFrameResult ComposePlain(const TEffect& effect, const TFrameVars& v, const gfx::Bitmap& old,
                          const gfx::Bitmap& picture, gfx::Bitmap& screen, TEffectScratch& scratch,
                          const TComposeOptions& options);
TFrameResult ComposeDirect(const TEffect& effect, const TFrameVars& v, const gfx::Bitmap& old,
                           const gfx::Bitmap& picture, gfx::Bitmap& screen, TEffectScratch& scratch,
                           const TComposeOptions& options);

// IMAGESAVER_DISABLE holding "direct" forces the plain way in every frame of the process.
bool DirectCompositionDisabled();

} // namespace pic
