/*
 * Converts between UTF-8 and UTF-16 and turns a system error code into readable text.
 */
#include "platform/win/WinText.h"

#include <windows.h>

namespace platform::win {

std::wstring Widen(std::string_view utf8) {
    // Empty input returns at once, because a conversion of length zero would report failure and
    // give a negative size.
    if (utf8.empty())
        return {};
    // The first call only measures the result; the second fills a string of exactly that size.
    int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty())
        return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr,
                                  nullptr);
    std::string out(size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

std::string ErrorText(unsigned long code) {
    wchar_t* buf = nullptr;
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    // FormatMessageW allocates the text itself, so it is copied and then freed with LocalFree.
    std::wstring text = n && buf ? std::wstring(buf, n) : std::wstring();
    if (buf)
        ::LocalFree(buf);
    // The system text ends in a line break, which is trimmed. An unknown code yields "error" and
    // its number.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    if (text.empty())
        return "error " + std::to_string(code);
    return Narrow(text);
}

} // namespace platform::win
