/*
 * Parses integers in two syntaxes that share one digit reader. TryStrToInt strips blanks, then a
 * sign, then a hex marker, in that order. TryProfileStrToInt takes only a leading 0x or $ for hex,
 * or else a sign for decimal, so a hex value there is never negated. The Def variants return the
 * fallback whenever parsing fails.
 */
#include "platform/StrToInt.h"

namespace platform {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
// Digits only, in the given base, into the signed 32-bit range (hexadecimal wraps).
bool ParseDigits(std::string_view digits, bool hex, bool negative, int32_t& value) {
    if (digits.empty())
        return false;
    uint64_t magnitude = 0;
    // Hex accepts any 32-bit pattern. Decimal allows 2147483648 only when negative, so -2147483648
    // parses but 2147483648 fails.
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (char c : digits) {
        int d = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0)
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + uint64_t(d);
        // Checked after each digit, so the magnitude stays below 2^32 and the next multiply cannot
        // overflow 64 bits.
        if (magnitude > limit)
            return false;
    }
    uint32_t bits = uint32_t(magnitude);
    // Two's-complement negation: "-$1" gives bits 0xFFFFFFFF, and "-2147483648" gives 0x80000000,
    // the lowest int32.
    if (negative)
        bits = 0u - bits;
    // Hex wraps here: "$FFFFFFFF" becomes -1.
    value = int32_t(bits);
    return true;
}

} // namespace

bool TryStrToInt(std::string_view text, int32_t& value) {
    size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i < n && (text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    return ParseDigits(text.substr(i), hex, negative, value);
}

int32_t StrToIntDef(std::string_view text, int32_t def) {
    int32_t v;
    return TryStrToInt(text, v) ? v : def;
}

bool TryProfileStrToInt(std::string_view text, int32_t& value) {
    // The size check keeps a bare "0x" from being read as hex; it then fails as decimal.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ParseDigits(text.substr(2), true, false, value);
    if (!text.empty() && text[0] == '$')
        return ParseDigits(text.substr(1), true, false, value);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    return ParseDigits(text, false, negative, value);
}

int32_t ProfileStrToIntDef(std::string_view text, int32_t def) {
    int32_t v;
    return TryProfileStrToInt(text, v) ? v : def;
}

} // namespace platform
