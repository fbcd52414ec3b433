#pragma once
// A read-only stand-in for the current user's registry hive: the file registry.ini in this
// program's configuration folder ($XDG_CONFIG_HOME/imagesaver, else ~/.config/imagesaver), in
// the spirit of a registry export. One section per key path (no regard to case, a leading "\"
// ignored), "@" for the default value, other names for named values; a value is text, or
// "dword:" and eight hexadecimal digits. For example:
//
//   [Software\Tarnwick\SkivoPro]
//   @=/opt/builder
//   [Control Panel\desktop]
//   ScreenSaveUsePassword=dword:00000001
//
// A missing file, key or value is absent. Nothing here ever writes.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class TIniFile;

// The file the stand-in reads; empty when neither variable names a folder.
std::string RegistryFileName();

class TRegistry {
public:
    TRegistry();
    ~TRegistry();

    // Opens a key of the current user's hive; never creates one. False when it is absent.
    bool OpenKey(const std::string& key);
    void CloseKey();
    bool HasCurrentKey() const { return !FCurrentKey.empty(); }

    // name "" is the default value.
    bool ValueExists(const std::string& name) const;
    // False when the value is absent or not text; text is decoded to UTF-8.
    bool ReadString(const std::string& name, std::string& value) const;
    // False when the value is absent or not a dword.
    bool ReadInteger(const std::string& name, int32_t& value) const;

private:
    bool ReadRaw(const std::string& name, std::string& raw) const;

    std::unique_ptr<TIniFile> FFile;
    std::string FCurrentKey;
};

} // namespace platform
