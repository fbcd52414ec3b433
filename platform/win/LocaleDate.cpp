#include "platform/LocaleDate.h"

#include "platform/win/WinText.h"

#include <windows.h>

namespace platform {

// The short date format of the user's regional settings.
std::string FormatLocaleDate(const std::tm& date) {
    SYSTEMTIME st{};
    st.wYear = WORD(date.tm_year + 1900);
    st.wMonth = WORD(date.tm_mon + 1);
    st.wDay = WORD(date.tm_mday);
    wchar_t buffer[128];
    int n = ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer,
                              int(sizeof buffer / sizeof buffer[0]), nullptr);
    // n counts the closing zero; 0 is a failure (a date the calendar does not have).
    if (n <= 1)
        return {};
    return win::Narrow(std::wstring(buffer, size_t(n - 1)));
}

} // namespace platform
