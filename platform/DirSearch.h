#pragma once
// Directory search with the Windows rules for masks: "*" matches any run of characters, "?"
// one character, letters match without regard to case, "*.*" also matches names without a dot
// and a mask ending in "." matches names without one. Every entry is seen, hidden ones too, in
// the order the file system returns them; nothing is sorted and subfolders are not entered.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct TSearchRec {
    std::string Name;
    bool IsDirectory = false;
    // A device, pipe or socket: opening one can block or never end, so it is no file to show.
    bool IsSpecial = false;
};

// A mask folded once, for matching a whole listing against it.
class TMask {
public:
    explicit TMask(std::string_view mask);
    bool Matches(std::string_view name) const;

private:
    std::u32string FFolded;
    bool FAll; // "*" and "*.*" match every name, without folding it
};

bool MatchesMask(std::string_view name, std::string_view mask);

// The entries of folder (with or without a final "/") whose names match mask, "." and ".."
// included when they match. False when the folder cannot be read.
bool FindFiles(const std::string& folder, std::string_view mask, std::vector<TSearchRec>& found);

// The same folder however it is reached, through links or another spelling of its path: the
// volume it lies on and its number there.
struct TFolderId {
    uint64_t Device = 0;
    uint64_t Index = 0;
    auto operator<=>(const TFolderId&) const = default;
};
// False when folder cannot be looked at.
bool GetFolderId(const std::string& folder, TFolderId& id);

} // namespace platform
