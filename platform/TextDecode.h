#pragma once
// Settings files are bytes: those written on this system are UTF-8, those made on Windows are
// in its western ANSI code page. Every text read from them passes through DecodeText once.

#include <string>
#include <string_view>

namespace platform {

bool IsValidUtf8(std::string_view text);
// Valid UTF-8 as it is; anything else read as Windows-1252 and returned as UTF-8.
std::string DecodeText(std::string_view bytes);
// Windows-1252 bytes to UTF-8 (the five unassigned bytes map to the C1 controls, as Windows
// itself converts them).
std::string Cp1252ToUtf8(std::string_view bytes);

// Case folding for comparisons without regard to case, as a Windows user's locale compares
// names: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals fold to small letters.
// Bytes that are not UTF-8 stay as they are (as U+DC00 + byte in the 32-bit form).
std::u32string FoldCase32(std::string_view text);
std::string FoldCase(std::string_view text);

} // namespace platform
