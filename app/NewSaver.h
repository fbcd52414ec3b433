#pragma once
// Savers made from folders: the long options --new-saver and --list-savers. A saver is still
// a program under its own name beside its settings file <name>.002; these options only write
// that file and place the program beside it, in the user's own saver folder.

#include <string>
#include <vector>

namespace app {

struct TNewSaverOptions {
    std::string Name;
    std::vector<std::string> PictureFolders; // absolute, ending in "/"
    std::vector<std::string> MusicFolders;   // absolute, ending in "/"
    int Interval = 0;                        // seconds; 0 keeps the settings default
    bool Shuffle = false;
    std::string Title; // empty: the name
};

// $XDG_DATA_HOME/imagesaver/savers/ (else ~/.local/share/imagesaver/savers/), ending in "/";
// empty when neither variable names a folder.
std::string DefaultSaverFolder();

// Empty when name can be a saver's name; otherwise why not. A saver's name is its program's
// file name, and the settings file is found from it, so it must be one plain component that
// the settings lookup reads back unchanged (no extension, no short-name "~").
std::string CheckSaverName(const std::string& name);

// Writes the settings file of a new saver to path in one atomic replacement. Every key a
// saver made this way gets is written here.
void WriteNewSaverSettings(const std::string& path, const TNewSaverOptions& options);

// Makes the saver o.Name in folder (ending in "/"): its settings file, then the program as a
// link to installed, each put in place at once, so a saver being replaced is never missing
// or without its settings. Throws with a one-line reason.
void PlaceNewSaver(const std::string& folder, const TNewSaverOptions& o,
                   const std::string& installed);

// args exclude the option itself. Both print one line and return 2 on bad input.
int NewSaverCommand(const std::vector<std::string>& args);
int ListSaversCommand(const std::vector<std::string>& args);

} // namespace app
