#pragma once
// The settings file's own access to the disk, one side per system: what tells a changed file
// from the one last parsed, and reading it whole. The atomic write is in IniFile.h.

#include <cstdint>
#include <string>

namespace platform {

// The file's identity (volume and number), size and time of the last write: two signatures
// that compare equal name the same unchanged file.
struct TFileSignature {
    bool Exists = false; // a regular file (not a folder or a device)
    uint64_t Volume = 0;
    uint64_t Index = 0;
    uint64_t Size = 0;
    uint64_t WrittenSec = 0;
    uint64_t WrittenFraction = 0; // in the system's own unit
    bool operator==(const TFileSignature&) const = default;
};

TFileSignature ReadFileSignature(const std::string& path);

// False when the file cannot be opened or a read fails; out then holds no useful text.
bool ReadWholeFile(const std::string& path, std::string& out);

} // namespace platform
