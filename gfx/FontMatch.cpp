#include "gfx/FontMatch.h"

#include "base/Sanitizers.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <new>
#include <stdexcept>

namespace gfx {

namespace {

struct TAlias {
    const char* Name;
    const char* Family;
};

// Windows faces that captions commonly name. The Liberation families have the metrics of
// Arial, Times New Roman and Courier New, so a caption keeps the size it had on Windows; the
// Windows user-interface faces go to a plain sans face (DejaVu Sans is as wide as Verdana).
constexpr TAlias Aliases[] = {
    {"Arial", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"},
    {"Tahoma", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

constexpr const char* SansFamily = "sans-serif";

using TPattern = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

bool SameName(const std::string& a, const std::string& b) {
    return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()),
                              reinterpret_cast<const FcChar8*>(b.c_str())) == 0;
}

TPattern Match(const std::string& family, bool bold, bool italic) {
    TPattern pattern(FcPatternCreate(), FcPatternDestroy);
    if (!pattern)
        throw std::bad_alloc();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Outline faces only: glyphs are slanted, emboldened and drawn at any size.
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    return TPattern(FcFontMatch(nullptr, pattern.get(), &result), FcPatternDestroy);
}

std::string FamilyOf(const TPattern& p, int index = 0) {
    FcChar8* family = nullptr;
    if (p && FcPatternGetString(p.get(), FC_FAMILY, index, &family) == FcResultMatch && family)
        return reinterpret_cast<const char*>(family);
    return {};
}

// A face can belong to several families ("DejaVu Sans" and "DejaVu Sans Light"); the name asked
// for when it is one of them, else the face's main family.
std::string MatchedFamily(const TPattern& p, const std::string& wanted) {
    for (int i = 0;; ++i) {
        const std::string family = FamilyOf(p, i);
        if (family.empty())
            return FamilyOf(p);
        if (SameName(family, wanted))
            return family;
    }
}

// Fontconfig's stand-in for an unknown decorative face (Comic Sans MS, Impact) can be a
// calligraphic or even a dingbat face, which makes a caption unreadable; its choices for the
// generic cursive and fantasy families tell which faces those are on this system.
bool IsDecorative(const std::string& family) {
    static const std::string cursive = FamilyOf(Match("cursive", false, false));
    static const std::string fantasy = FamilyOf(Match("fantasy", false, false));
    return (!cursive.empty() && SameName(family, cursive)) ||
           (!fantasy.empty() && SameName(family, fantasy));
}

} // namespace

MatchedFont MatchFont(const std::string& name, bool bold, bool italic) {
    static const bool initialised = FcInit();
    if (!initialised)
        throw std::runtime_error("fontconfig cannot start");

    TPattern match(nullptr, FcPatternDestroy);
    std::string family;
    const TAlias* alias = nullptr;
    for (const TAlias& a : Aliases)
        if (SameName(name, a.Name))
            alias = &a;
    if (alias) {
        match = Match(alias->Family, bold, italic);
        family = MatchedFamily(match, alias->Family);
        if (!SameName(family, alias->Family)) {
            match = Match(SansFamily, bold, italic);
            family = FamilyOf(match);
        }
    } else {
        match = Match(name, bold, italic);
        family = MatchedFamily(match, name);
        if (!SameName(family, name) && IsDecorative(family)) {
            match = Match(SansFamily, bold, italic);
            family = FamilyOf(match);
        }
    }

    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
        throw std::runtime_error("No font found for \"" + name + "\"");

    MatchedFont m;
    m.File = reinterpret_cast<const char*>(file);
    m.Family = family;
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &m.Index);
    // Fontconfig's configuration may name its own shear for faces without an italic cut.
    FcMatrix* matrix = nullptr;
    if (FcPatternGetMatrix(match.get(), FC_MATRIX, 0, &matrix) == FcResultMatch && matrix &&
        matrix->xy > 0 && matrix->xy < 1)
        m.Slant = matrix->xy;
    return m;
}

} // namespace gfx

#if defined(IMAGESAVER_ASAN)
// Fontconfig keeps a few hundred bytes of its start-up state out of the leak checker's sight
// until FcFini, which cannot safely run while other code (the window toolkit) may still hold
// fontconfig objects. Leak checks of the sanitizer builds skip that library's allocations.
// The HEVC encoder behind libheif (tests write HEIC fixtures with it) keeps a few buffers for
// the process's life in the same way, and so does D-Bus's client library, which the sound
// output's client loads when it looks for a sound server that is not there.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libx265.so\n"
           "leak:libdbus-1.so\n";
}
#endif
