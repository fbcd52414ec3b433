#include "settings/MediaLists.h"
#include "settings/ExtraSettings.h"

#include "platform/DirSearch.h"
#include "platform/IniFile.h"
#include "platform/Random.h"
#include "platform/TextDecode.h"
#include "settings/SaverSetting.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>

namespace settings {

namespace {

// Case folding as the lists compare paths, with a short way for the plain ASCII names that
// most files have.
std::string FoldName(std::string_view name) {
    if (!std::all_of(name.begin(), name.end(), [](char c) { return (unsigned char)c < 0x80; }))
        return platform::FoldCase(name);
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    return folded;
}

// The extensions of masks of the form "*.ext", case-folded, with their dot.
template <class Mask> std::vector<std::string> MaskExtensions(const std::vector<Mask>& masks) {
    std::vector<std::string> extensions;
    for (const Mask& mask : masks)
        extensions.push_back(FoldName(std::string_view(mask).substr(1)));
    return extensions;
}

// What a mask "*.ext" matches, without matching the name against each mask in turn: a tree
// of many thousands of files is read in one pass per folder.
bool HasExtension(const std::string& name, const std::vector<std::string>& extensions) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = FoldName(std::string_view(name).substr(dot));
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

// Names in the order a person reads them in a file manager: without regard to case first,
// then byte by byte, so the order never depends on the locale.
void SortByName(std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& n : names)
        keyed.emplace_back(FoldName(n), std::move(n));
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[i].second);
}

// The folder part of a path, up to and including its last separator.
std::string FolderPart(const std::string& path) {
    size_t i = path.size();
    while (i > 0 && !IsPathDelimiter(path[i - 1]))
        --i;
    return path.substr(0, i);
}

// One walk down a folder tree: each folder's files, then its subfolders in name order.
// Folders reached twice (a link back up the tree, two links to one folder) are read once, so
// every path the walk finds is new to it; only a path the list held before the walk can come
// again, and only in the folders such paths lie in.
class TFolderWalk {
public:
    // extensions: case-folded, with their dot. earlier: the case-folded paths the list held
    // before, whose files are not added again; null for none.
    TFolderWalk(std::vector<std::string> extensions, TStringList& list,
                const std::unordered_set<std::string>* earlier)
        : FExtensions(std::move(extensions)), FList(list), FEarlier(earlier) {
        if (FEarlier)
            for (const std::string& path : *FEarlier)
                FEarlierFolders.insert(ToNativePath(FolderPart(path)));
    }

    // folder ends in "/". Its own files are left to the caller when ownFiles is false.
    void Walk(const std::string& folder, bool ownFiles, bool subfolders) {
        platform::TFolderId id;
        if (platform::GetFolderId(folder, id))
            FVisited.insert(id);
        Folder(folder, 0, ownFiles, subfolders);
    }

private:
    void Folder(const std::string& folder, int depth, bool ownFiles, bool subfolders) {
        std::vector<platform::TSearchRec> found;
        if (!platform::FindFiles(folder, "*", found))
            return;
        std::vector<std::string> files, subs;
        for (platform::TSearchRec& rec : found) {
            // Hidden entries are left out, and with them "." and "..".
            if (rec.Name.empty() || rec.Name[0] == '.')
                continue;
            if (rec.IsDirectory) {
                if (subfolders && depth < MaxSubfolderDepth)
                    subs.push_back(std::move(rec.Name));
            } else if (ownFiles && !rec.IsSpecial && HasExtension(rec.Name, FExtensions)) {
                files.push_back(std::move(rec.Name));
            }
        }
        SortByName(files);
        bool check = !files.empty() && FEarlierFolders.count(FoldName(folder)) != 0;
        for (const std::string& name : files) {
            std::string path = folder + name;
            if (!check || !FEarlier->count(FoldName(path)))
                FList.push_back(std::move(path));
        }
        SortByName(subs);
        for (const std::string& name : subs) {
            std::string sub = folder + name + "/";
            platform::TFolderId id;
            if (platform::GetFolderId(sub, id) && FVisited.insert(id).second)
                Folder(sub, depth + 1, true, subfolders);
        }
    }

    std::vector<std::string> FExtensions;
    TStringList& FList;
    const std::unordered_set<std::string>* FEarlier;
    std::unordered_set<std::string> FEarlierFolders;
    std::set<platform::TFolderId> FVisited;
};

void LoadListsAndSettings() {
    LoadExtraSettings(); // the folder masks depend on them
    TSaverSetting& s = SaverSetting;
    LoadMediaSection("Pictures", *s.PictureList);
    LoadMediaSection("Music", *s.MusicList);
    LoadMediaSection("Flash", *s.FlashList);
    LoadMediaSection("Video", *s.VideoList);
    LoadMediaSection("Web", *s.WebList);
    LoadSettings();
}

} // namespace

void LoadSaverData() {
    platform::Randomize();
    InitSettingsPaths();
    LoadListsAndSettings();
}

void LoadSaverData(const std::string& programFile) {
    platform::Randomize();
    InitSettingsPaths(programFile);
    LoadListsAndSettings();
}

bool ResolveMediaPath(std::string& path) {
    std::string decoded;
    decoded.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '*' && i + 1 < path.size() && path[i + 1] == '*') {
            decoded += '=';
            ++i;
        } else {
            decoded += path[i];
        }
    }
    path = decoded;
    if (path.empty())
        return false;
    if (path.find("://") != std::string::npos)
        return true;
    if (IsPathDelimiter(path.back()) || FileExists(path)) {
        path = ToNativePath(path);
        return true;
    }
    // Only the bare name is looked for elsewhere, so an entry can never reach outside these
    // two folders.
    std::string name = ExtractFileName(path);
    for (const std::string& folder : {ProgramDir, DataFolder + "sample/"}) {
        if (!folder.empty() && FileExists(folder + name)) {
            path = ToNativePath(folder + name);
            return true;
        }
    }
    return false;
}

void LoadMediaSection(const std::string& section, TStringList& list) {
    if (!ScratchList)
        ScratchList = ResetList(nullptr);
    if (!SettingsIni)
        return;
    SettingsIni->ReadSection(section, *ScratchList);
    const TStringList keys = *ScratchList;
    for (const std::string& key : keys) {
        std::string path = platform::DecodeText(key);
        if (!ResolveMediaPath(path))
            continue;
        if (!SettingsIni->ReadBool(section, key, true))
            continue;
        if (&list == SaverSetting.PictureList.get() && DirectoryExists(path)) {
            AddPictureFolder(path, list);
            continue;
        }
        if (&list == SaverSetting.WebList.get() && DirectoryExists(path)) {
            AddShortcutFolder(path, list);
            continue;
        }
        list.push_back(path);
    }
}

void AddPictureFolder(const std::string& folder, TStringList& list) {
    if (!DirectoryExists(folder))
        return;
    std::string dir = IncludeTrailingPathDelimiter(folder);
    // The same answer as comparing each new path with every entry without regard to case,
    // without the quadratic cost on folders of many thousands of pictures.
    std::unordered_set<std::string> present;
    present.reserve(list.size() * 2 + 64);
    for (const std::string& entry : list)
        present.insert(platform::FoldCase(entry));
    TStringList names;
    const std::vector<std::string> masks = PictureFolderMasks();
    for (const std::string& mask : masks) {
        ListFilesByMask(dir, mask, names, true);
        for (const std::string& name : names) {
            std::string path = dir + name;
            if (present.insert(platform::FoldCase(path)).second)
                list.push_back(std::move(path));
        }
    }
    // The folder's own files keep the order above; only what lies below it is new.
    if (ExtraSetting.IncludeSubfolders)
        TFolderWalk(MaskExtensions(masks), list, &present).Walk(ToNativePath(dir), false, true);
}

void AddShortcutFolder(const std::string& folder, TStringList& list) {
    if (!DirectoryExists(folder))
        return;
    std::string dir = IncludeTrailingPathDelimiter(folder);
    TStringList names;
    ListFilesByMask(dir, "*.url", names, true);
    for (const std::string& name : names) {
        platform::TIniFile shortcut(ToNativePath(dir + name));
        std::string url = platform::DecodeText(shortcut.ReadString("InternetShortcut", "URL", ""));
        if (!url.empty())
            list.push_back(url);
    }
}

const std::vector<const char*>& MusicFolderMasks() {
    // MP3 goes to the MPEG player; the rest is what the media player's mixer opens: WAV and
    // AIFF, Ogg Vorbis, Opus, FLAC, MIDI and the tracker module formats.
    static const std::vector<const char*> masks = {
        "*.mp3", "*.wav",  "*.aif", "*.aiff", "*.ogg", "*.oga", "*.opus", "*.flac",
        "*.mid", "*.midi", "*.kar", "*.mod",  "*.xm",  "*.s3m", "*.it",   "*.669",
        "*.amf", "*.ams",  "*.dbm", "*.dsm",  "*.far", "*.mdl", "*.med",  "*.mtm",
        "*.okt", "*.ptm",  "*.stm", "*.ult",  "*.umx"};
    return masks;
}

void AddMusicFolder(const std::string& folder, TStringList& list) {
    if (!DirectoryExists(folder))
        return;
    // A play list may name a file twice on purpose: no test for duplicates here.
    TFolderWalk(MaskExtensions(MusicFolderMasks()), list, nullptr)
        .Walk(ToNativePath(IncludeTrailingPathDelimiter(folder)), true,
              ExtraSetting.IncludeSubfolders);
}

TStringList MusicFiles() {
    TStringList files;
    if (!SaverSetting.MusicList)
        return files;
    for (const std::string& entry : *SaverSetting.MusicList) {
        bool folder = !entry.empty() && IsPathDelimiter(entry.back()) &&
                      entry.find("://") == std::string::npos;
        if (folder && ExtraSetting.MusicFolders)
            AddMusicFolder(entry, files);
        else
            files.push_back(entry);
    }
    return files;
}

} // namespace settings
