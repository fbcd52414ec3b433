#pragma once
// The media sections of the settings file turned into the lists of the settings record, and
// the start-up loader that prepares every setting and list before any window exists.

#include "settings/FileHelpers.h"

#include <string>
#include <vector>

namespace settings {

// Seeds the random generator, finds the paths, fills the five media lists from "Pictures",
// "Music", "Flash", "Video" and "Web", then loads the settings.
void LoadSaverData();
// The same for the saver that programFile names, from its own settings file.
void LoadSaverData(const std::string& programFile);

// Decodes path ("**" stands for "=", which a key cannot hold) and, for a file that is not
// where the path says, looks for a file of that name in ProgramDir, then in the sample folder
// of DataFolder. True when the changed path is usable: a web address, a folder (ends in a
// separator), or an existing file. File-system paths come back with "/" separators.
bool ResolveMediaPath(std::string& path);
// Appends the used entries of one section to list: picture folders expanded when list is the
// picture list, web folders expanded when it is the web list.
void LoadMediaSection(const std::string& section, TStringList& list);
// Appends the files of folder mask by mask (".jpg", then ".gif", then ".bmp", ...), skipping
// any path the list already holds without regard to case. With IncludeSubfolders the subfolders
// follow, each with its picture files in name order and then its own subfolders.
void AddPictureFolder(const std::string& folder, TStringList& list);
// Appends the address of every internet shortcut (".url") in folder that has one.
void AddShortcutFolder(const std::string& folder, TStringList& list);

// How many levels below a folder entry its subfolders are still taken from. Deeper trees are
// rare among photos and music, and the bound keeps a start quick on a pathological one.
constexpr int MaxSubfolderDepth = 32;

// The masks of the files a music folder stands for: what the MPEG player or the media player
// can play.
const std::vector<const char*>& MusicFolderMasks();
// Appends the sound files of folder in name order, then, with IncludeSubfolders, those of
// its subfolders. Names starting with "." are left out: such a file is mostly a copy tool's
// leftover, and one that does not play would end the music.
void AddMusicFolder(const std::string& folder, TStringList& list);
// The files the saver's music plays, in list order: the music list, each folder entry turned
// into its sound files when MusicFolders is on. The folders are read at each call, so music
// added to them since the settings were loaded is in it.
TStringList MusicFiles();

} // namespace settings
