#pragma once
// What a saver would show and play, file by file: the long option --check, and the summary
// --new-saver prints for the saver it has just made.

#include <iosfwd>
#include <string>
#include <vector>

namespace app {

struct TCheckedFile {
    std::string Path;
    std::string Problem; // empty: the file can be shown (or played)
};

struct TSaverCheck {
    std::vector<TCheckedFile> Pictures, Music;
    bool MusicOn = false;
    int ShowablePictures() const;
    int PlayableMusic() const;
};

// Tries every picture and music file of the saver loaded into the settings record
// (settings::LoadSaverData has run). Picture entries of the settings file that name no file
// are listed too, as the start-up loader leaves them out.
TSaverCheck CheckLoadedSaver();

enum class TCheckListing {
    Every,    // a line for every file
    Problems, // only the files that cannot be used
    Auto,     // every file of a short list, only the problems of a long one
};

// The lines of the files as asked, then one total line.
void PrintSaverCheck(std::ostream& out, const TSaverCheck& check, TCheckListing listing);

// --check [--all]: args exclude the option itself. 0 when a picture can be shown, 1 when none
// can, 2 on bad arguments.
int CheckCommand(const std::vector<std::string>& args);

} // namespace app
