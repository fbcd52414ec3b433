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

} // namespace platform
