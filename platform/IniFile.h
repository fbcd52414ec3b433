#pragma once
// A profile (INI) file with the semantics of the Windows profile functions that settings files
// are made for: section and key names match without regard to case, the first "=" separates,
// blanks around names and values do not count, one pair of enclosing quotes is dropped, a
// value counts up to MaxValueLength bytes and a section's key list up to SectionBufferSize
// bytes of names (one zero byte after each). A key written twice in a section, or a section
// written twice, counts the first time. Lines without "=" and lines beginning with ";" hold
// no key.
//
// Nothing is kept between calls but a parse of the file that is dropped as soon as the file
// changes on disk, so every read sees the file as it is now. Every write goes to the file at
// once and replaces it atomically: a crash mid-write leaves the old file or the new one,
// never half of one.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A write that could not be made; the file is then byte-for-byte as it was.
class EIniFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TIniFile {
public:
    static constexpr size_t MaxValueLength = 2047;
    static constexpr size_t SectionBufferSize = 16384;

    explicit TIniFile(std::string fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return FFileName; }

    // The raw bytes of the value (no text decoding), or def when the key is absent.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // def when the key is absent or its value is not a number (the profile rule of StrToInt.h).
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    // A number: non-zero is true. Anything else: def.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // The key names of a section in file order, each spelled as its first occurrence.
    void ReadSection(std::string_view section, std::vector<std::string>& keys) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    // Each throws EIniFileException when the file cannot be written (missing or read-only
    // folder, read-only file). Line breaks in the value become blanks: a value is one line,
    // and a line break would slip other keys into the file.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Between BeginUpdate and EndUpdate writes collect in memory (reads see them) and
    // EndUpdate puts them into the file in one atomic replacement: all of them or, when it
    // throws, none. CancelUpdate drops them.
    void BeginUpdate();
    void EndUpdate();
    void CancelUpdate();

    struct Parsed;

private:
    const Parsed& Load() const;
    const Parsed& Current() const;

    std::string FFileName;
    mutable std::shared_ptr<Parsed> FCache;
    std::shared_ptr<Parsed> FPending;
    bool FUpdating = false;
};

// Replaces path with content atomically (temporary file beside it, then rename), keeping the
// mode of an existing file. Throws EIniFileException and leaves the file as it was when the
// file or its folder is read-only or the write fails.
void WriteFileAtomically(const std::string& path, std::string_view content);

} // namespace platform
