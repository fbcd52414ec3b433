/*
 * Matches names against Windows-style masks by case-folding both to UTF-32 and running a glob that
 * backtracks to the last star. TMask folds its mask once so a whole listing reuses it, while
 * MatchesMask builds a new one per call.
 */
#include "platform/DirSearch.h"

#include "platform/TextDecode.h"

namespace platform {

namespace {

bool Glob(const std::u32string& name, const std::u32string& mask) {
    size_t n = 0, m = 0, starM = std::u32string::npos, starN = 0;
    while (n < name.size()) {
        // A star in the mask is always a wildcard, even against a star in the name (which
        // Linux names may hold).
        if (m < mask.size() && mask[m] == U'*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (starM != std::u32string::npos) {
            // On a mismatch after a star, the mask restarts just past that star and the star
            // absorbs one more name character.
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == U'*')
        ++m;
    return m == mask.size();
}

bool MatchesFolded(const std::u32string& n, const std::u32string& m) {
    if (Glob(n, m))
        return true;
    bool hasDot = n.find(U'.') != std::u32string::npos;
    // A dotless name gets a second try with the mask's trailing ".*" dropped, so "readme" against
    // "read*.*" is retried as "read*".
    if (m.size() >= 2 && m.compare(m.size() - 2, 2, U".*") == 0 && !hasDot)
        return Glob(n, m.substr(0, m.size() - 2));
    if (!m.empty() && m.back() == U'.' && !hasDot)
        return Glob(n, m.substr(0, m.size() - 1));
    return false;
}

} // namespace

TMask::TMask(std::string_view mask)
    : FFolded(FoldCase32(mask)), FAll(FFolded == U"*" || FFolded == U"*.*") {}

bool TMask::Matches(std::string_view name) const {
    return FAll || MatchesFolded(FoldCase32(name), FFolded);
}

bool MatchesMask(std::string_view name, std::string_view mask) {
    return TMask(mask).Matches(name);
}

} // namespace platform
