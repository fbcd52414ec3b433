#pragma once
// Small stateless file, path and text helpers that several layers share. Paths use "/"; a
// "\" that came from a settings file written on Windows separates as well.

#include "gfx/Geometry.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The string list of the settings record and the media lists: insertion order, no sorting.
using TStringList = std::vector<std::string>;

// The one answer to "does this character separate path parts".
inline bool IsPathDelimiter(char c) {
    return c == '/' || c == '\\';
}
// The folder path with one separator at its end.
std::string IncludeTrailingPathDelimiter(std::string folder);
// The text after the last separator.
std::string ExtractFileName(std::string_view path);
// The path with every "\" turned into "/", as the file system needs it.
std::string ToNativePath(std::string_view path);
// A regular file (or a link to one) / a folder (or a link to one) of that name. Devices and
// pipes are no files here: opening one can block a show for good.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// Empties list, then fills it with the names of the files (never folders, devices or pipes) in
// folder that match
// mask, in directory order; without extension (cut before the last ".") unless
// withExtension. A folder that cannot be read leaves the list empty.
void ListFilesByMask(const std::string& folder, std::string_view mask, TStringList& list,
                     bool withExtension);
// 1-based position of sub in s comparing "A".."Z" without regard to case; 0 when absent or
// when sub is empty.
int PosText(std::string_view sub, std::string_view s);
// The file name of path cut before the first occurrence of its extension.
std::string FileNameNoExt(std::string_view path);
// The folder of the running program file, ending in "/".
std::string ExeFolder();

using gfx::RectHeight;
using gfx::RectWidth;

// An empty list: a new one when list is null, else list itself emptied.
std::shared_ptr<TStringList> ResetList(std::shared_ptr<TStringList> list);

} // namespace settings
