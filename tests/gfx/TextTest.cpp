// Text: face matching, Windows metrics, and what TextOut paints.
#include "gfx/Text.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using gfx::Bitmap;
using gfx::Font;
using gfx::FontFace;
using gfx::TColor;

constexpr TColor Background = gfx::RGB(20, 40, 60);
constexpr TColor Ink = gfx::RGB(250, 10, 130);

Font MakeFont(const std::string& name, int size) {
    Font f;
    f.Name = name;
    f.Size = size;
    return f;
}

Bitmap Draw(const Font& font, std::string_view text, int w, int h, int x, int y) {
    Bitmap b(w, h, Background);
    FontFace::Open(font)->TextOut(b, x, y, text, Ink);
    return b;
}

// Channel by channel, p lies between the background and the ink: a blend of the two.
bool IsBlend(TColor p) {
    const auto between = [](int v, int a, int b) {
        return v >= std::min(a, b) && v <= std::max(a, b);
    };
    return between(gfx::GetRValue(p), gfx::GetRValue(Background), gfx::GetRValue(Ink)) &&
           between(gfx::GetGValue(p), gfx::GetGValue(Background), gfx::GetGValue(Ink)) &&
           between(gfx::GetBValue(p), gfx::GetBValue(Background), gfx::GetBValue(Ink));
}

std::string FontconfigChoice(const char* family) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* m = FcFontMatch(nullptr, p, &r);
    FcChar8* name = nullptr;
    std::string result;
    if (m && FcPatternGetString(m, FC_FAMILY, 0, &name) == FcResultMatch)
        result = reinterpret_cast<const char*>(name);
    if (m)
        FcPatternDestroy(m);
    FcPatternDestroy(p);
    return result;
}

TEST(Text, WindowsFaceNamesMapToInstalledFaces) {
    struct {
        const char* Name;
        std::vector<std::string> Families;
    } const cases[] = {
        {"Arial", {"Liberation Sans"}},
        {"arial", {"Liberation Sans"}},
        {"Times New Roman", {"Liberation Serif"}},
        {"Courier New", {"Liberation Mono"}},
        {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans"}},
        {"Microsoft Sans Serif", {"Liberation Sans", "DejaVu Sans"}},
        {"Tahoma", {"Liberation Sans", "DejaVu Sans"}},
        {"Verdana", {"Liberation Sans", "DejaVu Sans"}},
        {"Segoe UI", {"Liberation Sans", "DejaVu Sans"}},
    };
    for (const auto& c : cases) {
        const std::string family = FontFace::Open(MakeFont(c.Name, 12))->FamilyName();
        EXPECT_NE(std::find(c.Families.begin(), c.Families.end(), family), c.Families.end())
            << c.Name << " gave " << family;
    }
}

// Fontconfig's own stand-in for these is a calligraphic or dingbat face on many systems.
TEST(Text, DecorativeNamesNeverLandOnScriptOrSymbolFaces) {
    const std::string cursive = FontconfigChoice("cursive");
    const std::string fantasy = FontconfigChoice("fantasy");
    const std::string sans = FontconfigChoice("sans-serif");
    // The tests' font configuration files these names under the generic decorative families,
    // as a desktop with script and symbol faces does, so fontconfig alone would pick those.
    ASSERT_NE(cursive, sans);
    ASSERT_NE(fantasy, sans);
    const struct {
        const char* Name;
        const std::string& Decorative;
    } cases[] = {{"Comic Sans MS", cursive}, {"Impact", fantasy}};
    for (const auto& c : cases) {
        ASSERT_EQ(FontconfigChoice(c.Name), c.Decorative) << c.Name;
        const std::string family = FontFace::Open(MakeFont(c.Name, 12))->FamilyName();
        EXPECT_NE(family, cursive) << c.Name;
        EXPECT_NE(family, fantasy) << c.Name;
        EXPECT_EQ(family, sans) << c.Name;
    }
}

TEST(Text, UnknownFaceStillDrawsText) {
    for (const char* name : {"No Such Face 8f3a", ""}) {
        SCOPED_TRACE(name);
        auto face = FontFace::Open(MakeFont(name, 14));
        EXPECT_FALSE(face->FamilyName().empty());
        EXPECT_GT(face->TextHeight("x"), 0);
        EXPECT_GT(face->TextWidth("abc"), 0);
        EXPECT_NE(Draw(MakeFont(name, 14), "abc", 60, 30, 2, 2), Bitmap(60, 30, Background));
    }
}

TEST(Text, HeightIsWindowsAscentPlusDescent) {
    auto face = FontFace::Open(MakeFont("Arial", 24));
    EXPECT_EQ(face->FamilyName(), "Liberation Sans");
    EXPECT_EQ(face->TextHeight("Hello"), 36); // 29 + 7
    EXPECT_EQ(face->TextHeight(""), 36);
    EXPECT_EQ(face->TextWidth(""), 0);
}

// Widths are sums of whole-pixel advances without kerning: they add up exactly, even for
// pairs a kerning table would pull together.
TEST(Text, WidthIsTheSumOfRoundedAdvances) {
    for (bool bold : {false, true}) {
        Font font = MakeFont("Arial", 24);
        font.Bold = bold;
        auto face = FontFace::Open(font);
        SCOPED_TRACE(bold ? "bold" : "regular");
        const int hello = face->TextWidth("Hello");
        EXPECT_GT(hello, face->TextWidth("Hell"));
        EXPECT_EQ(face->TextWidth("HelloHello"), 2 * hello);
        EXPECT_EQ(face->TextWidth("AV"), face->TextWidth("A") + face->TextWidth("V"));
        EXPECT_EQ(face->TextWidth("To"), face->TextWidth("T") + face->TextWidth("o"));
    }
}

// The ink stays inside the measured cell, is drawn in the given colour blended over the
// background, and the background shows between the letters.
TEST(Text, TextOutPaintsOnlyInsideItsCell) {
    for (const char* name : {"Arial", "Times New Roman", "Courier New"}) {
        SCOPED_TRACE(name);
        const Font font = MakeFont(name, 18);
        auto face = FontFace::Open(font);
        const std::string text = "Hgj|H";
        const int x = 7, y = 5, w = face->TextWidth(text), h = face->TextHeight(text);
        const Bitmap b = Draw(font, text, w + 20, h + 14, x, y);
        int full = 0, untouched = 0;
        for (int py = 0; py < b.Height(); ++py) {
            for (int px = 0; px < b.Width(); ++px) {
                const TColor p = b.Pixel(px, py);
                const bool inside = px >= x && px < x + w && py >= y && py < y + h;
                if (!inside) {
                    ASSERT_EQ(p, Background) << "halo at " << px << "," << py;
                }
                ASSERT_TRUE(IsBlend(p)) << px << "," << py;
                full += p == Ink;
                untouched += inside && p == Background;
            }
        }
        EXPECT_GT(full, 20); // solid stems are drawn in exactly the colour
        EXPECT_GT(untouched, w * h / 3);
    }
}

// Spaces draw no glyph, so only the bars appear: full rows across the text's width, the
// underline below the baseline and the strike-out above it.
TEST(Text, UnderlineAndStrikeOutAreBarsAcrossTheText) {
    struct {
        bool Underline, StrikeOut;
    } const cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Underline ? "underline" : "strike-out");
        Font font = MakeFont("Arial", 24); // ascent 29, descent 7
        font.Underline = c.Underline;
        font.StrikeOut = c.StrikeOut;
        const int x = 3, y = 2, w = FontFace::Open(font)->TextWidth("    ");
        const Bitmap b = Draw(font, "    ", w + 10, 44, x, y);
        std::vector<int> barRows;
        for (int py = 0; py < b.Height(); ++py) {
            if (b.Pixel(x, py) != Ink)
                continue;
            barRows.push_back(py);
            for (int px = 0; px < b.Width(); ++px)
                EXPECT_EQ(b.Pixel(px, py), px >= x && px < x + w ? Ink : Background) << px;
        }
        ASSERT_FALSE(barRows.empty());
        EXPECT_EQ(barRows.back() - barRows.front() + 1, int(barRows.size())); // one bar
        const int baseline = y + 29;
        for (int row : barRows) {
            if (c.Underline)
                EXPECT_TRUE(row >= baseline && row < y + 36) << row;
            else
                EXPECT_TRUE(row >= baseline - 20 && row < baseline - 3) << row;
        }
        int painted = 0;
        for (int py = 0; py < b.Height(); ++py)
            for (int px = 0; px < b.Width(); ++px)
                painted += b.Pixel(px, py) != Background;
        EXPECT_EQ(painted, w * int(barRows.size()));
    }
}

// Drawing partly or wholly off the bitmap shows exactly the visible part of the same drawing.
TEST(Text, ClipsAtEveryEdge) {
    Font font = MakeFont("Arial", 20);
    font.Underline = true;
    font.StrikeOut = true;
    const std::string text = "Clip gW";
    const Bitmap whole = Draw(font, text, 160, 50, 20, 15);
    struct {
        int X, Y;
    } const offsets[] = {{-12, -9}, {-30, 4}, {5, -20}, {-150, -40}, {2000, 3}, {3, -500}};
    for (const auto& o : offsets) {
        SCOPED_TRACE(testing::Message() << o.X << "," << o.Y);
        const Bitmap part = Draw(font, text, 40, 20, o.X, o.Y);
        for (int py = 0; py < part.Height(); ++py) {
            for (int px = 0; px < part.Width(); ++px) {
                const int wx = px - o.X + 20, wy = py - o.Y + 15;
                const bool mapped = wx >= 0 && wx < whole.Width() && wy >= 0 && wy < whole.Height();
                ASSERT_EQ(part.Pixel(px, py), mapped ? whole.Pixel(wx, wy) : Background)
                    << px << "," << py;
            }
        }
    }
    Bitmap empty;
    FontFace::Open(font)->TextOut(empty, 0, 0, text, Ink);
    Bitmap dot(1, 1, Background);
    FontFace::Open(font)->TextOut(dot, 0, 0, text, Ink);
}

// Bytes that are not UTF-8 are read as Windows-1252, the encoding of captions from Windows.
TEST(Text, NonUtf8BytesReadAsWindows1252) {
    struct {
        std::string Raw, Utf8;
    } const cases[] = {
        {"caf\xE9", "caf\u00E9"},
        {"\x80 5", "\u20AC 5"},
        {"\x93q\x94", "\u201Cq\u201D"},
        {"A\xC3", "A\u00C3"},                   // lead byte at the end
        {"\xC3(", "\u00C3("},                   // lead byte without continuation
        {"\xED\xA0\x80", "\u00ED\u00A0\u20AC"}, // an encoded surrogate
        {"\xC0\xAF", "\u00C0\u00AF"},           // overlong slash
    };
    const Font font = MakeFont("Arial", 16);
    auto face = FontFace::Open(font);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Utf8);
        EXPECT_EQ(face->TextWidth(c.Raw), face->TextWidth(c.Utf8));
        EXPECT_EQ(Draw(font, c.Raw, 80, 24, 1, 1), Draw(font, c.Utf8, 80, 24, 1, 1));
    }
}

double InkCentreX(const Bitmap& b, int y0, int y1) {
    long sum = 0, count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != Background) {
                sum += x;
                ++count;
            }
    return count ? double(sum) / double(count) : -1.0;
}

int InkCount(const Bitmap& b) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            n += b.Pixel(x, y) != Background;
    return n;
}

// Italic leans (the top of an upright stroke lies right of its foot) and bold thickens.
void ExpectItalicLeansAndBoldThickens(const std::string& name) {
    SCOPED_TRACE(name);
    Font font = MakeFont(name, 30);
    const Bitmap upright = Draw(font, "l", 60, 60, 10, 5);
    font.Italic = true;
    const Bitmap italic = Draw(font, "l", 60, 60, 10, 5);
    EXPECT_GT(InkCentreX(italic, 10, 20) - InkCentreX(italic, 35, 45), 2.0);
    EXPECT_LT(std::abs(InkCentreX(upright, 10, 20) - InkCentreX(upright, 35, 45)), 0.5);
    font.Italic = false;
    font.Bold = true;
    auto bold = FontFace::Open(font);
    EXPECT_GT(InkCount(Draw(font, "l", 60, 60, 10, 5)), InkCount(upright) * 5 / 4);
    EXPECT_EQ(bold->TextWidth("llll"), 4 * bold->TextWidth("l"));
}

TEST(Text, ItalicAndBoldFaces) {
    ExpectItalicLeansAndBoldThickens("Arial");
}

// Faces with a single upright cut get their italic by shearing and their bold by emboldening.
TEST(Text, ItalicAndBoldMadeFromAnUprightFace) {
    for (const char* name : {"DejaVu Sans Light", "Droid Sans Fallback"}) {
        if (FontFace::Open(MakeFont(name, 30))->FamilyName() == name) {
            ExpectItalicLeansAndBoldThickens(name);
            return;
        }
    }
    GTEST_SKIP() << "no face with a single upright cut is installed";
}

TEST(Text, FacesCanBeUsedFromSeveralThreads) {
    Font font = MakeFont("Times New Roman", 15);
    font.Italic = true;
    const Bitmap expected = Draw(font, "Threads \u00E9", 120, 30, 2, 3);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (size_t t = 0; t < mismatches.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 30; ++i) {
                Font f = font;
                f.Size = 15 + i % 3; // also opens and evicts faces concurrently
                if (i % 3 == 0)
                    mismatches[t] += Draw(f, "Threads \u00E9", 120, 30, 2, 3) != expected;
                else
                    FontFace::Open(f)->TextWidth("other sizes");
            }
        });
    for (auto& th : threads)
        th.join();
    for (int m : mismatches)
        EXPECT_EQ(m, 0);
}

} // namespace
