/*
 * Stateless path and text helpers. The existence tests and the listing first pass a path through
 * ToNativePath, so a "\" from a settings file written on Windows still separates.
 */
#include "settings/FileHelpers.h"

#include "platform/DirSearch.h"
#include "platform/ProgramPath.h"

#include "gfx/FilePath.h"

#include <filesystem>

namespace settings {

// An empty folder becomes "/". A folder that already ends in "\" is left as it is and gets no "/".
std::string IncludeTrailingPathDelimiter(std::string folder) {
    if (folder.empty() || !IsPathDelimiter(folder.back()))
        folder += '/';
    return folder;
}

// Scans back from the end. A path ending in a separator gives an empty name, and a path with no
// separator comes back whole.
std::string ExtractFileName(std::string_view path) {
    size_t i = path.size();
    while (i > 0 && !IsPathDelimiter(path[i - 1]))
        --i;
    return std::string(path.substr(i));
}

std::string ToNativePath(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

// The error_code overload keeps a missing or unreadable path from throwing; any error counts as
// false.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(gfx::Utf8Path(ToNativePath(path)), ec);
}

bool DirectoryExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(gfx::Utf8Path(ToNativePath(path)), ec);
}

// Special entries are skipped along with folders and the dot entries. Without withExtension the
// name is cut at its last dot, so "a.tar.gz" gives "a.tar" and ".x" gives an empty name.
void ListFilesByMask(const std::string& folder, std::string_view mask, TStringList& list,
                     bool withExtension) {
    list.clear();
    std::vector<platform::TSearchRec> found;
    platform::FindFiles(ToNativePath(IncludeTrailingPathDelimiter(folder)), mask, found);
    for (const platform::TSearchRec& rec : found) {
        if (rec.IsDirectory || rec.IsSpecial || rec.Name == "." || rec.Name == "..")
            continue;
        if (withExtension) {
            list.push_back(rec.Name);
        } else {
            size_t dot = rec.Name.rfind('.');
            list.push_back(dot == std::string::npos ? rec.Name : rec.Name.substr(0, dot));
        }
    }
}

// A plain scan that tries every start position. Only ASCII letters fold, so the bytes of any other
// character must match exactly. For example, "ab" in "xAB" matches at index 1 and returns 2.
int PosText(std::string_view sub, std::string_view s) {
    if (sub.empty() || sub.size() > s.size())
        return 0;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
    for (size_t i = 0; i + sub.size() <= s.size(); ++i) {
        size_t k = 0;
        while (k < sub.size() && lower(s[i + k]) == lower(sub[k]))
            ++k;
        if (k == sub.size())
            return int(i + 1);
    }
    return 0;
}

// The extension is taken from the whole path and dropped when a separator follows its dot. The
// name is then cut where that text first occurs. "d/a.b.c" gives ext ".c" and name "a.b"; "d.x/f"
// has a separator after its dot, so it gives "f".
std::string FileNameNoExt(std::string_view path) {
    std::string name = ExtractFileName(path);
    size_t dot = path.rfind('.');
    std::string ext;
    if (dot != std::string_view::npos) {
        bool delimiterAfter = false;
        for (size_t i = dot + 1; i < path.size(); ++i)
            delimiterAfter = delimiterAfter || IsPathDelimiter(path[i]);
        if (!delimiterAfter)
            ext = std::string(path.substr(dot));
    }
    if (ext.empty())
        return name;
    size_t at = name.find(ext);
    return at == std::string::npos ? name : name.substr(0, at);
}

std::string ExeFolder() {
    // The system's own path: only "/" separates here, whatever the folder names hold.
    std::string exe = platform::ProgramFileName();
    // With no "/" in the path, rfind gives npos, npos + 1 wraps to 0, and the result is empty.
    return exe.substr(0, exe.rfind('/') + 1);
}

// The pointer is taken by value, so a null caller's pointer stays null unless the result is
// assigned back. A non-null list is emptied for every holder that shares it.
std::shared_ptr<TStringList> ResetList(std::shared_ptr<TStringList> list) {
    if (!list)
        return std::make_shared<TStringList>();
    list->clear();
    return list;
}

} // namespace settings
