// The profile file on Windows: its identity for the parse cache and reading it whole through
// the wide calls; writing it to a temporary file beside it, flushed, then moved over the old
// one in one step, so a crash mid-save leaves the old file or the new one.
#include "platform/FileAccess.h"
#include "platform/IniFile.h"

#include "platform/win/WinText.h"

#include <random>
#include <windows.h>

namespace platform {

TFileSignature ReadFileSignature(const std::string& path) {
    TFileSignature sig;
    // No access asked: only the attributes are read, and a file open elsewhere still answers.
    HANDLE h = ::CreateFileW(win::Widen(path).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return sig;
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(h, &info) &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
        sig.Exists = true;
        sig.Volume = info.dwVolumeSerialNumber;
        sig.Index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        sig.Size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        // Hundreds of nanoseconds in one number: it is all the fraction.
        sig.WrittenFraction = (uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                              info.ftLastWriteTime.dwLowDateTime;
    }
    ::CloseHandle(h);
    return sig;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    HANDLE h = ::CreateFileW(win::Widen(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    out.clear();
    char buf[65536];
    bool ok;
    for (;;) {
        DWORD n = 0;
        ok = ::ReadFile(h, buf, sizeof buf, &n, nullptr) != 0;
        if (!ok || n == 0)
            break;
        out.append(buf, n);
    }
    ::CloseHandle(h);
    return ok;
}

namespace {

// Temporary files of earlier saves that died before their rename (the process was killed, the
// machine lost power). A writer keeps its temporary file open without sharing until it is
// written, so one that can be deleted has no writer any more. The moment between a writer's
// close and its rename is not covered: a save that loses its file there fails as a whole and
// the settings file stays whole.
void RemoveStaleTemporaries(const std::wstring& dir, const std::wstring& base) {
    const std::wstring prefix = L"." + base + L".tmp";
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileExW((dir + prefix + L"*").c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // The pattern also meets short (8.3) names and other spellings: only our own names,
        // compared as the file system does (without regard to case), count.
        const std::wstring name = found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY || name.size() <= prefix.size() ||
            ::CompareStringOrdinal(name.c_str(), int(prefix.size()), prefix.c_str(),
                                   int(prefix.size()), TRUE) != CSTR_EQUAL ||
            name.find_first_not_of(L"0123456789", prefix.size()) != std::wstring::npos)
            continue;
        ::DeleteFileW((dir + name).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view content) {
    auto fail = [&](const std::string& why) {
        throw EIniFileException("Unable to write to " + path + ": " + why);
    };
    std::wstring target = win::Widen(path);
    DWORD attrs = ::GetFileAttributesW(target.c_str());
    bool exists = attrs != INVALID_FILE_ATTRIBUTES;
    if (exists) {
        if (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
            fail("not a regular file");
        if (attrs & FILE_ATTRIBUTE_READONLY)
            fail("the file is read-only");
    }
    size_t slash = target.find_last_of(L"\\/");
    std::wstring dir = slash == std::wstring::npos ? L".\\" : target.substr(0, slash + 1);
    std::wstring base = slash == std::wstring::npos ? target : target.substr(slash + 1);
    DWORD dirAttrs = ::GetFileAttributesW(dir.c_str());
    if (dirAttrs == INVALID_FILE_ATTRIBUTES || !(dirAttrs & FILE_ATTRIBUTE_DIRECTORY))
        fail("the folder does not exist");

    RemoveStaleTemporaries(dir, base);
    std::random_device rd;
    std::wstring tmp;
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD err = 0;
    for (int attempt = 0; attempt < 16 && h == INVALID_HANDLE_VALUE; ++attempt) {
        tmp = dir + L"." + base + L".tmp" + std::to_wstring(rd() % 1000000000u);
        h = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
        err = ::GetLastError();
        if (h == INVALID_HANDLE_VALUE && err != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE)
        fail(err == ERROR_ACCESS_DENIED ? std::string("the folder is read-only")
                                        : win::ErrorText(err));
    bool ok = true;
    size_t done = 0;
    while (ok && done < content.size()) {
        DWORD chunk = DWORD(std::min<size_t>(content.size() - done, 1u << 30));
        DWORD n = 0;
        ok = ::WriteFile(h, content.data() + done, chunk, &n, nullptr) && n > 0;
        done += n;
    }
    ok = ok && ::FlushFileBuffers(h);
    err = ok ? 0 : ::GetLastError();
    ::CloseHandle(h);
    // The old file's attributes (hidden, archive, ...) stay with the name.
    if (ok && exists)
        ::SetFileAttributesW(tmp.c_str(), attrs & ~FILE_ATTRIBUTE_NORMAL);
    if (ok && !::MoveFileExW(tmp.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        err = ::GetLastError();
    }
    if (!ok) {
        ::DeleteFileW(tmp.c_str());
        fail(win::ErrorText(err));
    }
}

} // namespace platform
