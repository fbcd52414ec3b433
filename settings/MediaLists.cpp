#include "settings/MediaLists.h"
#include "settings/ExtraSettings.h"

#include "platform/IniFile.h"
#include "platform/Random.h"
#include "platform/TextDecode.h"
#include "settings/SaverSetting.h"

#include <unordered_set>

namespace settings {

namespace {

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
    for (const char* mask : PictureFolderMasks()) {
        ListFilesByMask(dir, mask, names, true);
        for (const std::string& name : names) {
            std::string path = dir + name;
            if (present.insert(platform::FoldCase(path)).second)
                list.push_back(std::move(path));
        }
    }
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

} // namespace settings
