#pragma once
// The few POSIX calls the shared test helpers use, for the Windows test programs (included
// before every test source there). Product code never sees this file.
#ifdef _WIN32

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

inline char* mkdtemp(char* pattern) {
    // Replaces the trailing XXXXXX as the POSIX call does and makes the folder.
    size_t n = std::strlen(pattern);
    if (n < 6 || std::strcmp(pattern + n - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    static const char Chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = n - 6; i < n; ++i)
            pattern[i] = Chars[rd() % 36];
        std::error_code ec;
        if (std::filesystem::create_directory(pattern, ec))
            return pattern;
    }
    errno = EEXIST;
    return nullptr;
}

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name))
        return 0;
    return _putenv_s(name, value);
}

inline int unsetenv(const char* name) {
    return _putenv_s(name, "");
}

// POSIX file modes do not lock a folder on Windows; answering as the superuser, to whom they
// mean nothing either, skips the checks that rely on them.
inline int geteuid() {
    return 0;
}

// Windows has no named pipes in the file system: tests that need one are left out there.
inline int mkfifo(const char*, int) {
    errno = ENOSYS;
    return -1;
}

#endif
