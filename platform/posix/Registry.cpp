/*
 * Reads registry-style values from an INI file in the user's config folder, with sections standing
 * for keys and entries for values. OpenKey must succeed first; it picks the section that all reads
 * use until CloseKey or the next OpenKey. ReadString and ReadInteger both go through ReadRaw and
 * split values by whether the raw text is a "dword:" number.
 */
#include "platform/Registry.h"

#include "platform/IniFile.h"
#include "platform/TextDecode.h"

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// Leading separators are dropped, so "\\Software\\App" gives "Software\\App"; a key of separators
// only gives empty, which OpenKey refuses.
std::string NormalizeKey(const std::string& key) {
    size_t b = 0;
    while (b < key.size() && (key[b] == '\\' || key[b] == '/'))
        ++b;
    return key.substr(b);
}

// An empty name means the key's default value, which a .reg export writes as "@".
std::string ValueName(const std::string& name) {
    return name.empty() ? "@" : name;
}

// Only "dword:" in any letter case followed by exactly eight hex digits counts: "dword:0000002A"
// gives 42.
bool IsDword(const std::string& raw, uint32_t& out) {
    static const std::string Prefix = "dword:";
    if (raw.size() != Prefix.size() + 8)
        return false;
    for (size_t i = 0; i < Prefix.size(); ++i)
        if ((raw[i] | 0x20) != Prefix[i])
            return false;
    uint32_t v = 0;
    for (size_t i = Prefix.size(); i < raw.size(); ++i) {
        char c = raw[i];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0)
            return false;
        v = v * 16 + uint32_t(d);
    }
    out = v;
    return true;
}

} // namespace

std::string RegistryFileName() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME counts. Without it or HOME the name is empty, no file is
    // opened, and every open and read fails.
    if (xdg && *xdg == '/')
        return std::string(xdg) + "/imagesaver/registry.ini";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.config/imagesaver/registry.ini";
    return {};
}

TRegistry::TRegistry() {
    std::string name = RegistryFileName();
    if (!name.empty())
        FFile = std::make_unique<TIniFile>(name);
}

TRegistry::~TRegistry() = default;

bool TRegistry::OpenKey(const std::string& key) {
    CloseKey();
    std::string path = NormalizeKey(key);
    if (!FFile || path.empty())
        return false;
    // A section may be written as the key path alone, with a leading "\", or as an export
    // writes it, under the hive's name.
    for (const std::string& section : {path, "\\" + path, "HKEY_CURRENT_USER\\" + path}) {
        if (FFile->SectionExists(section)) {
            FCurrentKey = section;
            return true;
        }
    }
    return false;
}

void TRegistry::CloseKey() {
    FCurrentKey.clear();
}

bool TRegistry::ReadRaw(const std::string& name, std::string& raw) const {
    // The existence check keeps a missing value from reading as the empty default.
    if (!FFile || FCurrentKey.empty() || !FFile->ValueExists(FCurrentKey, ValueName(name)))
        return false;
    raw = FFile->ReadString(FCurrentKey, ValueName(name), "");
    return true;
}

bool TRegistry::ValueExists(const std::string& name) const {
    std::string raw;
    return ReadRaw(name, raw);
}

bool TRegistry::ReadString(const std::string& name, std::string& value) const {
    std::string raw;
    uint32_t dword;
    // A dword value is not a string, just as a non-dword fails ReadInteger.
    if (!ReadRaw(name, raw) || IsDword(raw, dword))
        return false;
    value = DecodeText(raw);
    return true;
}

bool TRegistry::ReadInteger(const std::string& name, int32_t& value) const {
    std::string raw;
    uint32_t dword;
    if (!ReadRaw(name, raw) || !IsDword(raw, dword))
        return false;
    // The bits are kept: "dword:ffffffff" gives -1.
    value = int32_t(dword);
    return true;
}

} // namespace platform
