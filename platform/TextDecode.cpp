/*
 * Checks, converts and case-folds byte text. IsValidUtf8 walks each sequence from its lead byte
 * and rejects bad continuations, overlong forms, surrogates and values above U+10FFFF. DecodeText
 * keeps valid UTF-8 and otherwise maps each byte through Windows-1252. The folding functions
 * decode with NextChar, which turns each invalid byte into U+DC00 + byte so that nothing is lost,
 * and fold through FoldChar's fixed ranges.
 */
#include "platform/TextDecode.h"

#include <cstdint>

namespace platform {

bool IsValidUtf8(std::string_view text) {
    size_t i = 0, n = text.size();
    while (i < n) {
        auto c = uint8_t(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        // Lead bytes C0 and C1 could only start overlong two-byte forms, and F5 and above only
        // values past U+10FFFF, so they fall to the rejecting branch.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // n - i counts the bytes left including the lead; it must exceed extra to hold the whole
        // sequence.
        if (n - i <= size_t(extra))
            return false;
        for (int k = 1; k <= extra; ++k) {
            auto cc = uint8_t(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

namespace {
// 0x80..0x9F of Windows-1252; the unassigned ones keep their C1 code points.
constexpr uint16_t HighTable[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes at most three bytes, enough for every value passed here: the table, Latin-1 bytes and
// FoldChar results are all below U+10000.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}
} // namespace

namespace {
// Maps one code point to its small letter by fixed ranges; anything outside them, including
// escaped bytes, comes back unchanged.
char32_t FoldChar(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    // 0xD7 is the multiplication sign and 0x3A2 is unassigned, so both are left out of the +0x20
    // blocks.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    // In these runs capitals sit at even code points, so setting bit 0 gives the small letter:
    // U+0100 becomes U+0101, while U+0101 stays.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x481) ||
        (c >= 0x48A && c <= 0x4BF))
        return c | 1;
    // Here capitals sit at odd code points, so U+0139 becomes U+013A.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c + 1 : c;
    switch (c) {
    case 0x178:
        return 0xFF;
    case 0x386:
        return 0x3AC;
    case 0x388:
    case 0x389:
    case 0x38A:
        return c + 0x25;
    case 0x38C:
        return 0x3CC;
    case 0x38E:
    case 0x38F:
        return c + 0x3F;
    }
    return c;
}

// Decodes one UTF-8 character at text[i]; a byte that does not start a valid sequence
// decodes as U+DC00 + byte, one byte long.
char32_t NextChar(std::string_view text, size_t& i) {
    auto c = uint8_t(text[i]);
    int extra = c < 0x80                 ? 0
                : c >= 0xC2 && c <= 0xDF ? 1
                : c >= 0xE0 && c <= 0xEF ? 2
                : c >= 0xF0 && c <= 0xF4 ? 3
                                         : -1;
    // Validates the whole sequence; substr clamps at the end, so a short tail fails and the lead
    // byte becomes an escape.
    if (extra > 0 && !IsValidUtf8(text.substr(i, size_t(extra) + 1)))
        extra = -1;
    if (extra < 0) {
        ++i;
        // Byte 0xFF decodes as U+DCFF. The bytes after a bad lead are then read one by one on
        // later calls.
        return 0xDC00 + c;
    }
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k)
        cp = (cp << 6) | (uint8_t(text[i + k]) & 0x3F);
    i += size_t(extra) + 1;
    return cp;
}
} // namespace

std::u32string FoldCase32(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        out += FoldChar(NextChar(text, i));
    return out;
}

std::string FoldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        char32_t c = NextChar(text, i);
        char32_t f = FoldChar(c);
        // Unfolded characters keep their original bytes, so escaped invalid bytes pass through
        // untouched rather than being written as surrogates.
        if (f == c)
            out.append(text.substr(start, i - start));
        else
            AppendUtf8(out, f);
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Each non-ASCII byte grows to two or three bytes; the reserve is only a first guess.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char ch : bytes) {
        auto c = uint8_t(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            AppendUtf8(out, HighTable[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::string DecodeText(std::string_view bytes) {
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return Cp1252ToUtf8(bytes);
}

} // namespace platform
