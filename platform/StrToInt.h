#pragma once
// The platform's standard integer syntax, shared by settings values and command-line window
// handles: leading blanks, an optional sign, then decimal digits, or hexadecimal digits after
// "$", "x" or "0x" (any case). Nothing may follow the digits.

#include <cstdint>
#include <string_view>

namespace platform {

// False (value untouched) for anything else, and for a decimal number outside the signed
// 32-bit range. Hexadecimal takes up to FFFFFFFF and wraps into the signed range, as window
// handles and colour values are written that way.
bool TryStrToInt(std::string_view text, int32_t& value);
int32_t StrToIntDef(std::string_view text, int32_t def);

// The settings file's own, narrower rule: a text longer than two characters that starts with
// "0x" or "0X", or a text that starts with "$", is hexadecimal (up to FFFFFFFF, wrapping as
// above); anything else must be a decimal number with an optional sign. No blanks: the profile
// reader has already trimmed them. Files written by the builder never hold "x10" or "-$10",
// and reading them as numbers would turn a damaged value into a wrong setting.
bool TryProfileStrToInt(std::string_view text, int32_t& value);
int32_t ProfileStrToIntDef(std::string_view text, int32_t def);

} // namespace platform
