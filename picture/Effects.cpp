// The table of effects: one row per style number, read top to bottom. Styles 1..34 are one-axis
// rectangle styles (18..34 are 1..17 turned on their side), 35..57 two-axis ones; the rest build
// regions, except the cross-fade and the rotations, which draw pixels. A region row names its
// builder and what the builder draws: a band rule {AMul, BMul, Snap, row kind, column kind}, a
// torn rule {row kind, column kind}, or the function that gives the shape's geometry.
#include "picture/Effects.h"

#include "gfx/Geometry.h"

#include <array>

namespace pic {

// Takes its values from the longer side and derives the shorter axis from it, so both axes reach
// their ends together. For w=800, h=600, progress=50, step=9: X=400, Y=400*600/800=300,
// N=800*9/90=80. The progress is not clamped here, so a progress above 100 gives an X or Y beyond
// the frame.
TFrameVars MakeFrameVars(int w, int h, int progress, int step) {
    TFrameVars v;
    v.W = w;
    v.H = h;
    v.P = progress;
    // Only a strictly taller frame takes this branch; a square frame takes the other one, where X
    // and Y come out equal.
    if (h > w) {
        // The long axis is the vertical one: for h=800 and progress=25, Y=200.
        v.Y = gfx::MulDiv(h, progress, 100);
        // X is scaled from Y, not from w and progress, so any rounding in Y carries over into X.
        // For w=600, h=800, Y=200 this gives X=200*600/800=150. h>w here means h is at least 1 for
        // any non-negative w, so the division is defined.
        v.X = gfx::MulDiv(v.Y, w, h);
        // N follows the longer side, h here: step 9 on h=800 gives 80.
        v.N = gfx::MulDiv(h, step, 90);
    } else {
        // The long axis, or either axis when the frame is square, is the horizontal one: for w=800
        // and progress=50, X=400.
        v.X = gfx::MulDiv(w, progress, 100);
        // In this branch w can be 0, for an empty frame, so the guard keeps MulDiv from dividing
        // by zero and sets Y to 0. Otherwise Y is X scaled by h/w, for example 400*600/800=300.
        v.Y = w == 0 ? 0 : gfx::MulDiv(v.X, h, w);
        // Like the other branch, N is measured on the longer side, w here, so a frame turned on
        // its side gets the same N.
        v.N = gfx::MulDiv(w, step, 90);
    }
    // W, H and P are passed through unchanged, so an effect can read the raw progress beside the
    // derived distances.
    return v;
}

namespace {

using enum TEffectKind;
using B = TBandKind;
using T = TTornKind;

// clang-format off
constexpr TEffect Table[EffectCount] = {
    {.Style =   0, .Name = "Cut",                                            .Kind = Cut},
    {.Style =   1, .Name = "Squeeze in from right",                          .Kind = Pieces, .Pieces = Horizontal<1>},
    {.Style =   2, .Name = "Squeeze in from left",                           .Kind = Pieces, .Pieces = Horizontal<2>},
    {.Style =   3, .Name = "Slide in from right",                            .Kind = Pieces, .Pieces = Horizontal<3>},
    {.Style =   4, .Name = "Slide in from left",                             .Kind = Pieces, .Pieces = Horizontal<4>},
    {.Style =   5, .Name = "Wipe from left",                                 .Kind = Pieces, .Pieces = Horizontal<5>},
    {.Style =   6, .Name = "Wipe from right",                                .Kind = Pieces, .Pieces = Horizontal<6>},
    {.Style =   7, .Name = "Unstretch from left",                            .Kind = Pieces, .Pieces = Horizontal<7>},
    {.Style =   8, .Name = "Unstretch from right",                           .Kind = Pieces, .Pieces = Horizontal<8>},
    {.Style =   9, .Name = "Unstretch from centre, horizontal",              .Kind = Pieces, .Pieces = Horizontal<9>},
    {.Style =  10, .Name = "Squeeze in at centre, horizontal",               .Kind = Pieces, .Pieces = Horizontal<10>},
    {.Style =  11, .Name = "Wipe out from centre, horizontal",               .Kind = Pieces, .Pieces = Horizontal<11>},
    {.Style =  12, .Name = "Wipe in from both sides",                        .Kind = Pieces, .Pieces = Horizontal<12>},
    {.Style =  13, .Name = "Squeeze in from both sides",                     .Kind = Pieces, .Pieces = Horizontal<13>},
    {.Style =  14, .Name = "Wipe from left with fold",                       .Kind = Pieces, .Pieces = Horizontal<14>},
    {.Style =  15, .Name = "Wipe from right with fold",                      .Kind = Pieces, .Pieces = Horizontal<15>},
    {.Style =  16, .Name = "Wipe from left with smear",                      .Kind = Pieces, .Pieces = Horizontal<16>},
    {.Style =  17, .Name = "Wipe from right with smear",                     .Kind = Pieces, .Pieces = Horizontal<17>},
    {.Style =  18, .Name = "Squeeze in from bottom",                         .Kind = Pieces, .Pieces = Vertical<1>},
    {.Style =  19, .Name = "Squeeze in from top",                            .Kind = Pieces, .Pieces = Vertical<2>},
    {.Style =  20, .Name = "Slide in from bottom",                           .Kind = Pieces, .Pieces = Vertical<3>},
    {.Style =  21, .Name = "Slide in from top",                              .Kind = Pieces, .Pieces = Vertical<4>},
    {.Style =  22, .Name = "Wipe from top",                                  .Kind = Pieces, .Pieces = Vertical<5>},
    {.Style =  23, .Name = "Wipe from bottom",                               .Kind = Pieces, .Pieces = Vertical<6>},
    {.Style =  24, .Name = "Unstretch from top",                             .Kind = Pieces, .Pieces = Vertical<7>},
    {.Style =  25, .Name = "Unstretch from bottom",                          .Kind = Pieces, .Pieces = Vertical<8>},
    {.Style =  26, .Name = "Unstretch from centre, vertical",                .Kind = Pieces, .Pieces = Vertical<9>},
    {.Style =  27, .Name = "Squeeze in at centre, vertical",                 .Kind = Pieces, .Pieces = Vertical<10>},
    {.Style =  28, .Name = "Wipe out from centre, vertical",                 .Kind = Pieces, .Pieces = Vertical<11>},
    {.Style =  29, .Name = "Wipe in from top and bottom",                    .Kind = Pieces, .Pieces = Vertical<12>},
    {.Style =  30, .Name = "Squeeze in from top and bottom",                 .Kind = Pieces, .Pieces = Vertical<13>},
    {.Style =  31, .Name = "Wipe from top with fold",                        .Kind = Pieces, .Pieces = Vertical<14>},
    {.Style =  32, .Name = "Wipe from bottom with fold",                     .Kind = Pieces, .Pieces = Vertical<15>},
    {.Style =  33, .Name = "Wipe from top with smear",                       .Kind = Pieces, .Pieces = Vertical<16>},
    {.Style =  34, .Name = "Wipe from bottom with smear",                    .Kind = Pieces, .Pieces = Vertical<17>},
    {.Style =  35, .Name = "Squeeze in from bottom-right",                   .Kind = Pieces, .Pieces = TwoAxis<35>},
    {.Style =  36, .Name = "Squeeze in from top-right",                      .Kind = Pieces, .Pieces = TwoAxis<36>},
    {.Style =  37, .Name = "Squeeze in from top-left",                       .Kind = Pieces, .Pieces = TwoAxis<37>},
    {.Style =  38, .Name = "Squeeze in from bottom-left",                    .Kind = Pieces, .Pieces = TwoAxis<38>},
    {.Style =  39, .Name = "Slide in from bottom-right",                     .Kind = Pieces, .Pieces = TwoAxis<39>},
    {.Style =  40, .Name = "Slide in from top-right",                        .Kind = Pieces, .Pieces = TwoAxis<40>},
    {.Style =  41, .Name = "Slide in from top-left",                         .Kind = Pieces, .Pieces = TwoAxis<41>},
    {.Style =  42, .Name = "Slide in from bottom-left",                      .Kind = Pieces, .Pieces = TwoAxis<42>},
    {.Style =  43, .Name = "Wipe from top-left",                             .Kind = Pieces, .Pieces = TwoAxis<43>},
    {.Style =  44, .Name = "Wipe from bottom-left",                          .Kind = Pieces, .Pieces = TwoAxis<44>},
    {.Style =  45, .Name = "Wipe from bottom-right",                         .Kind = Pieces, .Pieces = TwoAxis<45>},
    {.Style =  46, .Name = "Wipe from top-right",                            .Kind = Pieces, .Pieces = TwoAxis<46>},
    {.Style =  47, .Name = "Unstretch from top-left",                        .Kind = Pieces, .Pieces = TwoAxis<47>},
    {.Style =  48, .Name = "Unstretch from bottom-left",                     .Kind = Pieces, .Pieces = TwoAxis<48>},
    {.Style =  49, .Name = "Unstretch from bottom-right",                    .Kind = Pieces, .Pieces = TwoAxis<49>},
    {.Style =  50, .Name = "Unstretch from top-right",                       .Kind = Pieces, .Pieces = TwoAxis<50>},
    {.Style =  51, .Name = "Unstretch from centre",                          .Kind = Pieces, .Pieces = TwoAxis<51>},
    {.Style =  52, .Name = "Squeeze in at centre",                           .Kind = Pieces, .Pieces = TwoAxis<52>},
    {.Style =  53, .Name = "Wipe out from centre",                           .Kind = Pieces, .Pieces = TwoAxis<53>},
    {.Style =  54, .Name = "Wipe in from all edges",                         .Kind = Pieces, .Pieces = TwoAxis<54>},
    {.Style =  55, .Name = "Wipe in from the corners",                       .Kind = Pieces, .Pieces = TwoAxis<55>},
    {.Style =  56, .Name = "Squeeze quadrants into the corners",             .Kind = Pieces, .Pieces = TwoAxis<56>},
    {.Style =  57, .Name = "Quadrants slide in",                             .Kind = Pieces, .Pieces = TwoAxis<57>},
    {.Style =  58, .Name = "Curved wipe from left",                          .Kind = Region, .Region = RoundRectShape, .Shape = {.RoundRect = CurvedFromLeft}},
    {.Style =  59, .Name = "Curved wipe from right",                         .Kind = Region, .Region = RoundRectShape, .Shape = {.RoundRect = CurvedFromRight}},
    {.Style =  60, .Name = "Bars from right",                                .Kind = Region, .Region = BandsShape, .Shape = {.Band = {2, 0, true,  B::FromEnd,      B::None}}},
    {.Style =  61, .Name = "Bars from left",                                 .Kind = Region, .Region = BandsShape, .Shape = {.Band = {2, 0, true,  B::FromStart,    B::None}}},
    {.Style =  62, .Name = "Bars from left, then right",                     .Kind = Region, .Region = BandsShape, .Shape = {.Band = {2, 0, true,  B::StartThenEnd, B::None}}},
    {.Style =  63, .Name = "Bars from right, then left",                     .Kind = Region, .Region = BandsShape, .Shape = {.Band = {2, 0, true,  B::EndThenStart, B::None}}},
    {.Style =  64, .Name = "Comb, horizontal",                               .Kind = Region, .Region = BandsShape, .Shape = {.Band = {1, 0, false, B::Comb,         B::None}}},
    {.Style =  65, .Name = "Torn wipe from right",                           .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::FromEnd,      T::None}}},
    {.Style =  66, .Name = "Torn wipe from left",                            .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::FromStart,    T::None}}},
    {.Style =  67, .Name = "Torn split from centre, horizontal",             .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::FromCentre,   T::None}}},
    {.Style =  68, .Name = "Torn close from both sides",                     .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::FromBothEnds, T::None}}},
    {.Style =  69, .Name = "Curved wipe from top",                           .Kind = Region, .Region = RoundRectShape, .Shape = {.RoundRect = CurvedFromTop}},
    {.Style =  70, .Name = "Curved wipe from bottom",                        .Kind = Region, .Region = RoundRectShape, .Shape = {.RoundRect = CurvedFromBottom}},
    {.Style =  71, .Name = "Bars from bottom",                               .Kind = Region, .Region = BandsShape, .Shape = {.Band = {0, 2, true,  B::None,         B::FromEnd}}},
    {.Style =  72, .Name = "Bars from top",                                  .Kind = Region, .Region = BandsShape, .Shape = {.Band = {0, 2, true,  B::None,         B::FromStart}}},
    {.Style =  73, .Name = "Bars from top, then bottom",                     .Kind = Region, .Region = BandsShape, .Shape = {.Band = {0, 2, true,  B::None,         B::StartThenEnd}}},
    {.Style =  74, .Name = "Bars from bottom, then top",                     .Kind = Region, .Region = BandsShape, .Shape = {.Band = {0, 2, true,  B::None,         B::EndThenStart}}},
    {.Style =  75, .Name = "Comb, vertical",                                 .Kind = Region, .Region = BandsShape, .Shape = {.Band = {0, 1, false, B::None,         B::Comb}}},
    {.Style =  76, .Name = "Torn wipe from bottom",                          .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::None,         T::FromEnd}}},
    {.Style =  77, .Name = "Torn wipe from top",                             .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::None,         T::FromStart}}},
    {.Style =  78, .Name = "Torn split from centre, vertical",               .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::None,         T::FromCentre}}},
    {.Style =  79, .Name = "Torn close from top and bottom",                 .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::None,         T::FromBothEnds}}},
    {.Style =  80, .Name = "Curved wipe from top-left",                      .Kind = Region, .Region = RoundRectShape, .Shape = {.RoundRect = CurvedFromTopLeft}},
    {.Style =  81, .Name = "Curved wipe from top-right",                     .Kind = Region, .Region = RoundRectShape, .Shape = {.RoundRect = CurvedFromTopRight}},
    {.Style =  82, .Name = "Curved wipe from bottom-left",                   .Kind = Region, .Region = RoundRectShape, .Shape = {.RoundRect = CurvedFromBottomLeft}},
    {.Style =  83, .Name = "Curved wipe from bottom-right",                  .Kind = Region, .Region = RoundRectShape, .Shape = {.RoundRect = CurvedFromBottomRight}},
    {.Style =  84, .Name = "Oval out from centre",                           .Kind = Region, .Region = RoundRectShape, .Shape = {.RoundRect = OvalOut}},
    {.Style =  85, .Name = "Oval in to centre",                              .Kind = Region, .Region = FrameXorRoundRectShape, .Shape = {.RoundRect = OvalIn}},
    {.Style =  86, .Name = "Crossed bars from right and bottom",             .Kind = Region, .Region = BandsShape, .Shape = {.Band = {2, 2, true,  B::FromEnd,      B::FromEnd}}},
    {.Style =  87, .Name = "Crossed bars from right and top",                .Kind = Region, .Region = BandsShape, .Shape = {.Band = {2, 2, true,  B::FromEnd,      B::FromStart}}},
    {.Style =  88, .Name = "Crossed bars from left and bottom",              .Kind = Region, .Region = BandsShape, .Shape = {.Band = {2, 2, true,  B::FromStart,    B::FromEnd}}},
    {.Style =  89, .Name = "Crossed bars from left and top",                 .Kind = Region, .Region = BandsShape, .Shape = {.Band = {2, 2, true,  B::FromStart,    B::FromStart}}},
    {.Style =  90, .Name = "Crossed bars, left then right, top then bottom", .Kind = Region, .Region = BandsShape, .Shape = {.Band = {2, 2, true,  B::StartThenEnd, B::StartThenEnd}}},
    {.Style =  91, .Name = "Crossed bars, left then right, bottom then top", .Kind = Region, .Region = BandsShape, .Shape = {.Band = {2, 2, true,  B::StartThenEnd, B::EndThenStart}}},
    {.Style =  92, .Name = "Crossed bars, right then left, top then bottom", .Kind = Region, .Region = BandsShape, .Shape = {.Band = {2, 2, true,  B::EndThenStart, B::StartThenEnd}}},
    {.Style =  93, .Name = "Crossed bars, right then left, bottom then top", .Kind = Region, .Region = BandsShape, .Shape = {.Band = {2, 2, true,  B::EndThenStart, B::EndThenStart}}},
    {.Style =  94, .Name = "Bars from right with vertical comb",             .Kind = Region, .Region = BandsShape, .Shape = {.Band = {1, 1, true,  B::FromEnd,      B::Comb}}},
    {.Style =  95, .Name = "Bars from left with vertical comb",              .Kind = Region, .Region = BandsShape, .Shape = {.Band = {1, 1, true,  B::FromStart,    B::Comb}}},
    {.Style =  96, .Name = "Horizontal comb with bars from bottom",          .Kind = Region, .Region = BandsShape, .Shape = {.Band = {1, 1, true,  B::Comb,         B::FromEnd}}},
    {.Style =  97, .Name = "Horizontal comb with bars from top",             .Kind = Region, .Region = BandsShape, .Shape = {.Band = {1, 1, true,  B::Comb,         B::FromStart}}},
    {.Style =  98, .Name = "Double comb",                                    .Kind = Region, .Region = BandsShape, .Shape = {.Band = {1, 1, false, B::Comb,         B::Comb}}},
    {.Style =  99, .Name = "Bar crossings",                                  .Kind = Region, .Region = BarCrossingsShape},
    {.Style = 100, .Name = "Torn wipes from right and bottom",               .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::FromEnd,      T::FromEnd}}},
    {.Style = 101, .Name = "Torn wipes from right and top",                  .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::FromEnd,      T::FromStart}}},
    {.Style = 102, .Name = "Torn wipes from left and bottom",                .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::FromStart,    T::FromEnd}}},
    {.Style = 103, .Name = "Torn wipes from left and top",                   .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::FromStart,    T::FromStart}}},
    {.Style = 104, .Name = "Torn wipe from right with vertical split",       .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::FromEnd,      T::FromCentre}}},
    {.Style = 105, .Name = "Torn wipe from left with vertical split",        .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::FromStart,    T::FromCentre}}},
    {.Style = 106, .Name = "Torn horizontal split with wipe from bottom",    .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::FromCentre,   T::FromEnd}}},
    {.Style = 107, .Name = "Torn horizontal split with wipe from top",       .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::FromCentre,   T::FromStart}}},
    {.Style = 108, .Name = "Torn split from centre, both axes",              .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::FromCentre,   T::FromCentre}}},
    {.Style = 109, .Name = "Torn close from all edges",                      .Kind = Region, .Region = TornShape, .Shape = {.Torn = {T::FromBothEnds, T::FromBothEnds}}},
    {.Style = 110, .Name = "Diagonal wipe from top-left",                    .Kind = Region, .Region = TrianglesShape, .Shape = {.Triangles = DiagonalFromTopLeft}},
    {.Style = 111, .Name = "Diagonal wipe from top-right",                   .Kind = Region, .Region = TrianglesShape, .Shape = {.Triangles = DiagonalFromTopRight}},
    {.Style = 112, .Name = "Diagonal wipe from bottom-left",                 .Kind = Region, .Region = TrianglesShape, .Shape = {.Triangles = DiagonalFromBottomLeft}},
    {.Style = 113, .Name = "Diagonal wipe from bottom-right",                .Kind = Region, .Region = TrianglesShape, .Shape = {.Triangles = DiagonalFromBottomRight}},
    {.Style = 114, .Name = "Double sweep, horizontal",                       .Kind = Region, .Region = TrianglesShape, .Shape = {.Triangles = DoubleSweepHorizontal}},
    {.Style = 115, .Name = "Double sweep, vertical",                         .Kind = Region, .Region = TrianglesShape, .Shape = {.Triangles = DoubleSweepVertical}},
    {.Style = 116, .Name = "Pinwheel sweep",                                 .Kind = Region, .Region = TrianglesShape, .Shape = {.Triangles = PinwheelSweep}},
    {.Style = 117, .Name = "Triangle mosaic",                                .Kind = Region, .Region = MosaicShape},
    {.Style = 118, .Name = "Cross-fade",                                     .Kind = Pixels, .Pixels = CrossFade, .PixelsFrom = CrossFadeFrom},
    {.Style = 119, .Name = "Swing in about the top-left corner",             .Kind = Pixels, .Pixels = Swing<TCorner::TopLeft>},
    {.Style = 120, .Name = "Swing in about the bottom-left corner",          .Kind = Pixels, .Pixels = Swing<TCorner::BottomLeft>},
    {.Style = 121, .Name = "Swing in about the top-right corner",            .Kind = Pixels, .Pixels = Swing<TCorner::TopRight>},
    {.Style = 122, .Name = "Swing in about the bottom-right corner",         .Kind = Pixels, .Pixels = Swing<TCorner::BottomRight>},
    {.Style = 123, .Name = "Sparkle wipe from right",                        .Kind = Region, .Region = SparkleShape, .Shape = {.Torn = {T::FromEnd,      T::None}}},
    {.Style = 124, .Name = "Sparkle wipe from left",                         .Kind = Region, .Region = SparkleShape, .Shape = {.Torn = {T::FromStart,    T::None}}},
    {.Style = 125, .Name = "Sparkle wipe from bottom",                       .Kind = Region, .Region = SparkleShape, .Shape = {.Torn = {T::None,         T::FromEnd}}},
    {.Style = 126, .Name = "Sparkle wipe from top",                          .Kind = Region, .Region = SparkleShape, .Shape = {.Torn = {T::None,         T::FromStart}}},
    {.Style = 127, .Name = "Random dissolve",                                .Kind = Region, .Region = DissolveShape},
};
// clang-format on

// Row i is style i. (That each row sets the function of its kind is checked by the tests:
// comparing function addresses is not a constant expression in sanitizer builds.)
consteval bool TableIsInOrder() {
    // Effect() indexes the table by style number, so every row must sit at the index equal to its
    // Style. A row that was left out of the initializer list is default-initialized to Style -1
    // and an empty Name, and it fails here. A row given an empty Name fails as well.
    for (int i = 0; i < EffectCount; ++i)
        if (Table[i].Style != i || Table[i].Name[0] == 0)
            return false;
    // Reached only when every one of the EffectCount rows has passed both checks.
    return true;
}
// Runs the check at compile time, so a reordered, renumbered or left-out row stops the build
// instead of showing the wrong effect. More than EffectCount initializers is already a compile
// error because of the array bound.
static_assert(TableIsInOrder(), "the effect table must list styles 0..127 in order");

// Every member keeps its default: Style -1, an empty Name, Kind None and every function pointer
// null, so a caller that dispatches on Kind draws nothing new. It is a constexpr object at
// namespace scope and has static storage, so the reference Effect() returns to it stays valid.
constexpr TEffect NoEffect{};

} // namespace

// Never fails and never returns a dangling reference. Both results are static objects that live as
// long as the program. For example, Effect(118) is the cross-fade row, while Effect(-1) and
// Effect(128) are NoEffect. TShowStyle is uint8_t, so the values 128..255 it can hold also land on
// NoEffect.
const TEffect& Effect(int style) {
    // Both bounds are checked, because a negative int would otherwise index before the table.
    return style >= 0 && style < EffectCount ? Table[style] : NoEffect;
}

// Entry i of the span is style i, as the static_assert above guarantees. A caller can therefore
// iterate the span or index it, and get the same rows as Effect() gives for 0..127.
std::span<const TEffect> Effects() {
    // The array converts to a span of fixed length EffectCount over static storage, so the span
    // stays valid for the whole run. It never includes NoEffect.
    return Table;
}

} // namespace pic
