#include "platform/DirSearch.h"

#include "platform/win/WinText.h"

#include <windows.h>

namespace platform {

// The system's own mask matching also matches the short 8.3 aliases of long names ("*.jpe"
// finds "photo.jpeg"), so every name is listed and our matcher decides, as on every platform.
bool FindFiles(const std::string& folder, std::string_view mask, std::vector<TSearchRec>& found) {
    found.clear();
    std::wstring dir = win::Widen(folder.empty() ? std::string(".\\") : folder);
    if (dir.back() != L'\\' && dir.back() != L'/')
        dir += L'\\';
    WIN32_FIND_DATAW data;
    TMask m(mask);
    HANDLE h = ::FindFirstFileExW((dir + L"*").c_str(), FindExInfoBasic, &data,
                                  FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND; // an empty drive root lists nothing
    do {
        TSearchRec rec;
        rec.Name = win::Narrow(data.cFileName);
        if (!m.Matches(rec.Name))
            continue;
        rec.IsDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        rec.IsSpecial = (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0;
        found.push_back(std::move(rec));
    } while (::FindNextFileW(h, &data));
    ::FindClose(h);
    return true;
}

bool GetFolderId(const std::string& folder, TFolderId& id) {
    // A folder opens only with backup semantics; no access right is needed to read its index.
    HANDLE h = ::CreateFileW(win::Widen(folder.empty() ? std::string(".") : folder).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = ::GetFileInformationByHandle(h, &info) != 0 &&
              (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    ::CloseHandle(h);
    if (!ok)
        return false;
    id.Device = info.dwVolumeSerialNumber;
    id.Index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

} // namespace platform
