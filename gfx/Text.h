#pragma once
// Text with FreeType and fontconfig, measured the way Windows measures it: sizes in points at
// 96 dpi, height = the face's Windows ascent + descent, width = the sum of hinted, rounded
// advances without kerning.

#include "gfx/Bitmap.h"

#include <memory>
#include <string>
#include <string_view>

namespace gfx {

struct Font {
    std::string Name = "MS Sans Serif";
    int Size = 8; // points
    TColor Color = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    friend bool operator==(const Font&, const Font&) = default;
};

// An opened face at a size; cheap to keep, costly to open. Text is UTF-8.
class FontFace {
public:
    // Finds the installed face for the font (Windows face names map through an alias table);
    // throws std::runtime_error when no usable face exists at all.
    static std::shared_ptr<FontFace> Open(const Font& font);
    virtual ~FontFace() = default;

    virtual int TextWidth(std::string_view text) = 0;
    virtual int TextHeight(std::string_view text) = 0;
    // Draws with a transparent background in colour c, top-left of the text cell at (x, y),
    // clipped to dst; underline and strike-out as filled bars.
    virtual void TextOut(Bitmap& dst, int x, int y, std::string_view text, TColor c) = 0;
    // The family fontconfig matched, for checks and diagnostics.
    virtual std::string FamilyName() const = 0;
};

} // namespace gfx
