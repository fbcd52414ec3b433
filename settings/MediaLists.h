#pragma once
// The media sections of the settings file turned into the lists of the settings record, and
// the start-up loader that prepares every setting and list before any window exists.

#include "settings/FileHelpers.h"

#include <string>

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
// Appends the ".jpg", then ".gif", then ".bmp" files of folder, skipping any path the list
// already holds without regard to case.
void AddPictureFolder(const std::string& folder, TStringList& list);
// Appends the address of every internet shortcut (".url") in folder that has one.
void AddShortcutFolder(const std::string& folder, TStringList& list);

} // namespace settings
