#include "gfx/Text.h"

#include "gfx/Draw.h"
#include "gfx/FontMatch.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gfx {

namespace {

// Windows measures fonts at 96 dots per inch whatever the screen.
constexpr FT_UInt Dpi = 96;
// Sizes beyond this would make single glyph bitmaps of hundreds of megabytes; a caption size
// read from a settings file is clamped into 1..MaxPoints.
constexpr int MaxPoints = 1000;

// FreeType's library object and its faces must not be used from two threads at once; every
// FreeType call below runs under this lock.
std::mutex& FreeTypeMutex() {
    static std::mutex m;
    return m;
}

// Process-wide and never released: faces may still be alive in static caches at exit.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            throw std::runtime_error("FreeType cannot start");
        return l;
    }();
    return library;
}

int RoundPixels(FT_Pos v26d6) {
    return int((v26d6 + 32) >> 6);
}

// Windows-1252 for the bytes 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The next character of text at i, advancing i. Text is UTF-8; a byte that does not start a
// well-formed UTF-8 sequence is read as Windows-1252, because captions come from settings files
// written on Windows, and such a reading keeps their accented letters instead of showing
// replacement marks.
char32_t NextChar(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return uint8_t(text[k]); };
    const uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length = 0;
    uint8_t lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF)
        length = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0)
            lo = 0xA0; // overlong
        if (b0 == 0xED)
            hi = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0)
            lo = 0x90; // overlong
        if (b0 == 0xF4)
            hi = 0x8F; // beyond U+10FFFF
    }
    bool valid = length > 0 && i + size_t(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
        const uint8_t b = byte(i + size_t(k));
        valid = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    }
    if (!valid) {
        ++i;
        return b0 < 0xA0 ? char32_t(Cp1252High[b0 - 0x80]) : char32_t(b0);
    }
    char32_t c = b0 & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k)
        c = (c << 6) | (byte(i + size_t(k)) & 0x3F);
    i += size_t(length);
    return c;
}

// Coverage a (0..255) of colour channel c over d, rounded.
uint8_t Blend(uint8_t d, uint8_t c, unsigned a) {
    return uint8_t((d * (255 - a) + c * a + 127) / 255);
}

class FreeTypeFace final : public FontFace {
public:
    // Opens the matched file at the font's size; the caller holds FreeTypeMutex.
    FreeTypeFace(const Font& font, const MatchedFont& match);
    ~FreeTypeFace() override;

    int TextWidth(std::string_view text) override;
    int TextHeight(std::string_view) override { return FAscent + FDescent; }
    void TextOut(Bitmap& dst, int x, int y, std::string_view text, TColor c) override;
    std::string FamilyName() const override { return FFamily; }

private:
    // Loads (and emboldens when the style needs it) a glyph into the face's slot.
    bool LoadGlyph(FT_UInt glyph);
    // The rounded advance, remembered per glyph: widths are asked for far more often than
    // glyphs change. Caller holds FreeTypeMutex.
    int Advance(FT_UInt glyph);
    void DrawGlyph(Bitmap& dst, int left, int top, const FT_Bitmap& bitmap, TColor c) const;

    FT_Face FFace = nullptr;
    std::string FFamily;
    bool FEmbolden = false;
    bool FUnderline = false;
    bool FStrikeOut = false;
    int FAscent = 0;
    int FDescent = 0;
    int FPixelSize = 0;
    // Bars as offsets from the baseline, downwards.
    int FUnderlineTop = 0, FUnderlineHeight = 0;
    int FStrikeTop = 0, FStrikeHeight = 0;
    std::unordered_map<FT_UInt, int> FAdvances;
};

FreeTypeFace::FreeTypeFace(const Font& font, const MatchedFont& match)
    : FFamily(match.Family), FUnderline(font.Underline), FStrikeOut(font.StrikeOut) {
    if (FT_New_Face(Library(), match.File.c_str(), match.Index, &FFace) != 0)
        throw std::runtime_error("Cannot open font file " + match.File);
    const int points = std::clamp(font.Size, 1, MaxPoints);
    if (FT_Set_Char_Size(FFace, FT_F26Dot6(points) * 64, 0, Dpi, Dpi) != 0) {
        FT_Done_Face(FFace);
        throw std::runtime_error("Cannot size font " + match.File);
    }
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2));
    const bool hasOs2 = os2 && os2->version != 0xFFFF;

    // The face itself tells whether it is an italic or bold cut; fontconfig's answer already
    // pretends to the asked-for style when it means us to synthesise it.
    const int weight =
        hasOs2 ? os2->usWeightClass : ((FFace->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400);
    FEmbolden = font.Bold && weight < 600;
    if (font.Italic && !(FFace->style_flags & FT_STYLE_FLAG_ITALIC)) {
        FT_Matrix shear{0x10000, FT_Fixed(std::lround(match.Slant * 0x10000)), 0, 0x10000};
        FT_Set_Transform(FFace, &shear, nullptr);
    }

    const FT_Fixed scale = FFace->size->metrics.y_scale;
    const auto pixels = [scale](long units) { return RoundPixels(FT_MulFix(units, scale)); };
    FPixelSize = std::max<int>(1, FFace->size->metrics.y_ppem);
    if (hasOs2 && os2->usWinAscent + os2->usWinDescent > 0) {
        FAscent = pixels(os2->usWinAscent);
        FDescent = pixels(os2->usWinDescent);
    } else {
        FAscent = pixels(FFace->ascender);
        FDescent = pixels(-FFace->descender);
    }

    // FreeType gives the underline's centre line, below the baseline when negative.
    FUnderlineHeight = std::max(1, pixels(FFace->underline_thickness));
    if (FFace->underline_thickness > 0)
        FUnderlineTop = pixels(-FFace->underline_position) - FUnderlineHeight / 2;
    else
        FUnderlineTop = std::max(1, FDescent / 2);
    // The strike-out position is the top of the bar above the baseline.
    if (hasOs2 && os2->yStrikeoutSize > 0) {
        FStrikeHeight = std::max(1, pixels(os2->yStrikeoutSize));
        FStrikeTop = -pixels(os2->yStrikeoutPosition);
    } else {
        FStrikeHeight = FUnderlineHeight;
        FStrikeTop = -(FAscent / 3);
    }
}

FreeTypeFace::~FreeTypeFace() {
    std::lock_guard lock(FreeTypeMutex());
    FT_Done_Face(FFace);
}

bool FreeTypeFace::LoadGlyph(FT_UInt glyph) {
    // Outlines only: an embedded bitmap could be neither slanted nor emboldened.
    if (FT_Load_Glyph(FFace, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
        return false;
    if (FEmbolden)
        FT_GlyphSlot_Embolden(FFace->glyph);
    return true;
}

int FreeTypeFace::Advance(FT_UInt glyph) {
    if (auto it = FAdvances.find(glyph); it != FAdvances.end())
        return it->second;
    const int advance = LoadGlyph(glyph) ? RoundPixels(FFace->glyph->advance.x) : 0;
    FAdvances.emplace(glyph, advance);
    return advance;
}

int FreeTypeFace::TextWidth(std::string_view text) {
    std::lock_guard lock(FreeTypeMutex());
    int width = 0;
    for (size_t i = 0; i < text.size();)
        width += Advance(FT_Get_Char_Index(FFace, NextChar(text, i)));
    return width;
}

void FreeTypeFace::DrawGlyph(Bitmap& dst, int left, int top, const FT_Bitmap& bitmap,
                             TColor c) const {
    const int rows = int(bitmap.rows), cols = int(bitmap.width);
    const int x0 = std::max(0, -left), x1 = std::min(cols, dst.Width() - left);
    const int y0 = std::max(0, -top), y1 = std::min(rows, dst.Height() - top);
    const uint8_t b = GetBValue(c), g = GetGValue(c), r = GetRValue(c);
    for (int gy = y0; gy < y1; ++gy) {
        const uint8_t* src = bitmap.buffer + ptrdiff_t(gy) * bitmap.pitch;
        uint8_t* row = dst.ScanLine(top + gy);
        for (int gx = x0; gx < x1; ++gx) {
            unsigned a;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                a = (src[gx >> 3] & (0x80 >> (gx & 7))) ? 255 : 0;
            else
                a = src[gx];
            if (a == 0)
                continue;
            uint8_t* p = row + size_t(left + gx) * BytesPerPixel;
            p[0] = Blend(p[0], b, a);
            p[1] = Blend(p[1], g, a);
            p[2] = Blend(p[2], r, a);
        }
    }
}

void FreeTypeFace::TextOut(Bitmap& dst, int x, int y, std::string_view text, TColor c) {
    if (dst.Empty())
        return;
    std::lock_guard lock(FreeTypeMutex());
    const int baseline = y + FAscent;
    // Glyphs reach at most about two em squares from their pen position (slant included).
    const int reach = 2 * FPixelSize;
    long long pen = x;
    for (size_t i = 0; i < text.size();) {
        const FT_UInt glyph = FT_Get_Char_Index(FFace, NextChar(text, i));
        const int advance = Advance(glyph);
        if (pen + advance + reach >= 0 && pen - reach < dst.Width() && LoadGlyph(glyph) &&
            FT_Render_Glyph(FFace->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_GlyphSlot slot = FFace->glyph;
            DrawGlyph(dst, int(pen) + slot->bitmap_left, baseline - slot->bitmap_top, slot->bitmap,
                      c);
        }
        pen += advance;
    }
    const int right = int(std::clamp<long long>(pen, INT32_MIN, INT32_MAX));
    if (FUnderline)
        FillRect(dst,
                 {x, baseline + FUnderlineTop, right, baseline + FUnderlineTop + FUnderlineHeight},
                 c);
    if (FStrikeOut)
        FillRect(dst, {x, baseline + FStrikeTop, right, baseline + FStrikeTop + FStrikeHeight}, c);
}

struct TFaceKey {
    std::string Name;
    int Size;
    bool Bold, Italic, Underline, StrikeOut;
    friend bool operator==(const TFaceKey&, const TFaceKey&) = default;
};

// Opening a face costs a font match and a file parse; a show asks for the same caption font
// at every picture. A few entries are plenty.
constexpr size_t CacheSize = 8;

std::mutex& CacheMutex() {
    static std::mutex m;
    return m;
}

// Never destroyed: faces must not be closed by static destructors that may run after the
// FreeType lock has gone.
std::vector<std::pair<TFaceKey, std::shared_ptr<FontFace>>>& Cache() {
    static auto* cache = new std::vector<std::pair<TFaceKey, std::shared_ptr<FontFace>>>();
    return *cache;
}

} // namespace

std::shared_ptr<FontFace> FontFace::Open(const Font& font) {
    const TFaceKey key{font.Name,   font.Size,      font.Bold,
                       font.Italic, font.Underline, font.StrikeOut};
    std::shared_ptr<FontFace> evicted; // released after the cache lock
    std::lock_guard cacheLock(CacheMutex());
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->first == key) {
            // Most recently used at the back.
            std::rotate(it, it + 1, cache.end());
            return cache.back().second;
        }
    }

    std::shared_ptr<FontFace> face;
    {
        const MatchedFont match = MatchFont(font.Name, font.Bold, font.Italic);
        std::lock_guard lock(FreeTypeMutex());
        try {
            face = std::make_shared<FreeTypeFace>(font, match);
        } catch (const std::runtime_error&) {
            // A damaged or unreadable font file: the plain sans face still shows the caption.
            face = std::make_shared<FreeTypeFace>(font,
                                                  MatchFont("sans-serif", font.Bold, font.Italic));
        }
    }
    if (cache.size() >= CacheSize) {
        evicted = std::move(cache.front().second);
        cache.erase(cache.begin());
    }
    cache.emplace_back(key, face);
    return face;
}

} // namespace gfx
