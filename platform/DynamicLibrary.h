#pragma once
// Loading a library at run time by path and finding its exports by name.

#include <string>

namespace platform {

class TDynamicLibrary {
public:
    TDynamicLibrary() = default;
    ~TDynamicLibrary();
    TDynamicLibrary(const TDynamicLibrary&) = delete;
    TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

    // Loads the library file at path (UTF-8), dropping one loaded before. False, with
    // LastError() telling why, when it cannot be loaded.
    bool Load(const std::string& path);
    void Unload();
    bool Loaded() const { return FHandle != nullptr; }
    // The address of the export of that name; null when absent or nothing is loaded.
    void* Symbol(const char* name) const;
    const std::string& LastError() const { return FError; }

private:
    void* FHandle = nullptr;
    std::string FError;
};

} // namespace platform
