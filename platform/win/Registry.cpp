// The real current-user hive. The key path is kept and opened for each read, so the object
// holds no handle and a key that vanishes in between reads as absent.
#include "platform/Registry.h"

#include "platform/IniFile.h"
#include "platform/win/WinText.h"

#include <cstring>
#include <vector>
#include <windows.h>

namespace platform {

namespace {

std::string NormalizeKey(const std::string& key) {
    size_t b = 0;
    while (b < key.size() && (key[b] == '\\' || key[b] == '/'))
        ++b;
    std::string path = key.substr(b);
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

HKEY Open(const std::string& key) {
    HKEY h = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, win::Widen(key).c_str(), 0, KEY_READ, &h) !=
        ERROR_SUCCESS)
        return nullptr;
    return h;
}

// The value's type and bytes; false when the key or value is absent.
bool Query(const std::string& key, const std::string& name, DWORD& type, std::vector<BYTE>& data) {
    HKEY h = Open(key);
    if (!h)
        return false;
    std::wstring wname = win::Widen(name);
    LONG rc;
    DWORD size = 0;
    // The value may grow between asking its size and reading it; ask again then.
    do {
        rc = ::RegQueryValueExW(h, wname.c_str(), nullptr, &type, nullptr, &size);
        if (rc != ERROR_SUCCESS)
            break;
        data.resize(size);
        rc = ::RegQueryValueExW(h, wname.c_str(), nullptr, &type, data.data(), &size);
        if (rc == ERROR_SUCCESS)
            data.resize(size);
    } while (rc == ERROR_MORE_DATA);
    ::RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

} // namespace

// There is no file behind the real registry.
std::string RegistryFileName() {
    return {};
}

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() = default;

bool TRegistry::OpenKey(const std::string& key) {
    CloseKey();
    std::string path = NormalizeKey(key);
    if (path.empty())
        return false;
    HKEY h = Open(path);
    if (!h)
        return false;
    ::RegCloseKey(h);
    FCurrentKey = path;
    return true;
}

void TRegistry::CloseKey() {
    FCurrentKey.clear();
}

bool TRegistry::ValueExists(const std::string& name) const {
    DWORD type = 0;
    std::vector<BYTE> data;
    return !FCurrentKey.empty() && Query(FCurrentKey, name, type, data);
}

bool TRegistry::ReadString(const std::string& name, std::string& value) const {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (FCurrentKey.empty() || !Query(FCurrentKey, name, type, data))
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return false;
    // Stored strings need not end in a zero, and may hold one before their end.
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
    size_t zero = text.find(L'\0');
    if (zero != std::wstring::npos)
        text.resize(zero);
    value = win::Narrow(text);
    return true;
}

bool TRegistry::ReadInteger(const std::string& name, int32_t& value) const {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (FCurrentKey.empty() || !Query(FCurrentKey, name, type, data))
        return false;
    if (type != REG_DWORD || data.size() < sizeof(DWORD))
        return false;
    DWORD v;
    std::memcpy(&v, data.data(), sizeof v);
    value = int32_t(v);
    return true;
}

} // namespace platform
