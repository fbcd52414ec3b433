#pragma once
// Finding the installed font file for a Windows face name through fontconfig.

#include <string>

namespace gfx {

struct MatchedFont {
    std::string File;
    int Index = 0;      // face index inside File
    std::string Family; // the family fontconfig answered with
    // Horizontal shear per unit of height that makes an upright face look italic.
    double Slant = 0.2;
};

// Windows face names map through an alias table of ours first; a name fontconfig does not know
// lands on its default sans face, and a decorative script face picked as a stand-in is replaced
// by the sans face. Throws std::runtime_error when fontconfig finds no font file at all.
MatchedFont MatchFont(const std::string& name, bool bold, bool italic);

} // namespace gfx
