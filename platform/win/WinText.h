#pragma once
// The edge between the portable core, whose text is UTF-8, and the wide (UTF-16) Windows
// calls: every Windows-side function converts here, so any file name works whatever the
// user's code page.

#include <string>
#include <string_view>

namespace platform::win {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
// The message text of a Windows error code, without the line break Windows puts after it.
std::string ErrorText(unsigned long code);

} // namespace platform::win
