/*
 * Checks whether each picture and music file of the saver already loaded into the settings would
 * show or play, then prints the result. CheckLoadedSaver collects the paths from the picture list,
 * the [Pictures] section of the settings file and the music files. It asks PictureProblem or a
 * TMusicChecker about each one, and an empty problem string means the file is usable. One scratch
 * folder serves every scrambled picture and is removed when the check ends. PrintSaverCheck lists
 * the files as the TCheckListing asks, and CheckCommand joins argument parsing, loading, checking
 * and printing into an exit code.
 */
#include "app/CheckSaver.h"

#include "music/MPEGPlay.h"
#include "music/MusicSet.h"
#include "picture/LoadOptions.h"
#include "platform/IniFile.h"
#include "platform/MediaPlayer.h"
#include "settings/ExtraSettings.h"
#include "settings/FileHelpers.h"
#include "settings/MediaLists.h"
#include "settings/SaverSetting.h"
#include "show/ScrambledPicture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>

namespace app {

namespace {

// A list longer than this shows only its problems unless every file is asked for.
constexpr size_t ShortList = 20;

// Any scheme separator counts, so a web entry is caught before the file system is asked about it.
bool IsWebAddress(const std::string& path) {
    return path.find("://") != std::string::npos;
}

bool IsMp3(const std::string& path) {
    std::string name = settings::ExtractFileName(path);
    // Only the file name's last dot counts, so a dot in a folder name is ignored. "SONG.MP3"
    // matches after case folding, and a name with no dot never does.
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".mp3";
}

// A decoder's message without the file name it may begin with: the line names the file.
std::string WithoutFileName(const std::string& message, const std::string& path) {
    const std::string prefix = path + ": ";
    // rfind from position 0 only tests for a prefix. For path a.jpg, "a.jpg: bad header" becomes
    // "bad header", and a message that names the file elsewhere is left whole.
    return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

// A folder of its own for the plain copies of scrambled pictures, gone with the check.
class TScratchFolder {
public:
    // A check that never needed a copy made no folder, so nothing is removed. Removal errors go
    // into ec because a destructor must not throw.
    ~TScratchFolder() {
        if (!FDir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(FDir, ec);
        }
    }
    // The folder is made on the first call and reused after that. Every copy with the same
    // extension lands on the same path and overwrites the one before it.
    std::string File(const std::string& extension) {
        namespace fs = std::filesystem;
        std::error_code ec;
        // A failing temp_directory_path leaves ec set, which skips the loop and ends in the
        // exception below.
        const fs::path temp = fs::temp_directory_path(ec);
        std::random_device random;
        // A name nobody else has taken: create_directory says whether it made the folder.
        for (int attempt = 0; FDir.empty() && !ec && attempt < 100; ++attempt) {
            fs::path dir = temp / ("imagesaver-check-" + std::to_string(random()));
            if (fs::create_directory(dir, ec))
                FDir = dir.string();
        }
        // This throw happens inside PictureProblem's try block, so it becomes that picture's
        // "cannot be read" problem.
        if (FDir.empty())
            throw std::runtime_error("no scratch folder for the scrambled pictures");
        return FDir + "/picture" + extension;
    }

private:
    std::string FDir;
};

// Cheap tests run first and the decode runs last, so a missing or unsupported file is reported
// without being read. The first test that fails names the problem.
std::string PictureProblem(const std::string& path, TScratchFolder& scratch) {
    if (IsWebAddress(path))
        return "a web address, not a picture file";
    if (settings::IsPathDelimiter(path.back()))
        return "no such folder";
    if (!settings::FileExists(path))
        return "no such file";
    pic::TLoadOptions options;
    options.AutoOrient = settings::ExtraSetting.AutoOrient;
    options.MoreFormats = settings::ExtraSetting.MoreFormats;
    // Reading a JPEG at a reduced scale finds the same faults in a fraction of the time.
    options.FastJpegDecode = true;
    if (!pic::DecodesExtension(path, options))
        return "not a picture this saver shows";
    std::string file = path;
    try {
        // A scrambled file is first unscrambled into the scratch folder under its own extension.
        // The decoder then sees the same kind of file the path names.
        if (settings::SaverSetting.ImageEncrypt) {
            file = scratch.File(show::ExtractFileExt(path));
            show::UnscrambleFile(path, file);
        }
        // The decoded picture is discarded: only whether decoding throws matters here.
        pic::DecodePictureFile(file, options, gfx::TColor(settings::SaverSetting.BackgroundColor),
                               320, 240);
    } catch (const std::exception& e) {
        // The prefix is cut using the name that was actually decoded, which for a scrambled
        // picture is the scratch copy.
        return "cannot be read: " + WithoutFileName(e.what(), file);
    }
    return {};
}

class TMusicChecker {
public:
    // As with pictures, the first failing test wins. MP3 files go through the decoder library
    // unless MediaPlayerMp3 is set, and every other file goes to the platform's player.
    std::string Problem(const std::string& path) {
        if (IsWebAddress(path))
            return "a web address, not a music file";
        if (settings::IsPathDelimiter(path.back()))
            return "a folder, which plays only with MusicFolders=1 in [Extra]";
        if (!settings::FileExists(path))
            return "no such file";
        if (IsMp3(path) && !settings::SaverSetting.MediaPlayerMp3)
            return Mp3Problem(path);
        std::string why = platform::MusicFileProblem(path);
        return why.empty() ? why : "cannot be played: " + why;
    }

private:
    // Through the decoder library, as the show plays MP3 files.
    std::string Mp3Problem(const std::string& path) {
        try {
            // The player and its decoder library are made on the first MP3 and reused for every
            // later one.
            if (!FPlayer) {
                FPlayer = std::make_unique<music::TMPEGPlayer>();
                FPlayer->PathToDLL = music::DecoderLibraryFolder;
                FPlayer->LoadDecoderLibrary();
            }
            // Opening and then closing the stream is the whole test; nothing is played.
            FPlayer->SetStreamName(path);
            FPlayer->OpenStream();
            FPlayer->CloseStream();
        } catch (const std::exception& e) {
            return std::string("cannot be played: ") + e.what();
        }
        return {};
    }

    std::unique_ptr<music::TMPEGPlayer> FPlayer;
};

// Problem lines are always printed, ok lines only when every is true, and the rest are only
// counted. With Auto and 25 files of which 3 fail, every is false, so there are 3 PROBLEM lines
// and then "... and 22 more that can be shown (--check --all lists them)".
void PrintList(std::ostream& out, const char* title, const char* note,
               const std::vector<TCheckedFile>& files, TCheckListing listing, const char* usable) {
    if (files.empty()) {
        out << title << ": none\n";
        return;
    }
    // note follows the count directly, so switched-off music reads "Music (5, switched off):".
    out << title << " (" << files.size() << note << "):\n";
    const bool every = listing == TCheckListing::Every ||
                       (listing == TCheckListing::Auto && files.size() <= ShortList);
    size_t unlisted = 0;
    for (const TCheckedFile& f : files) {
        if (!f.Problem.empty())
            out << "  PROBLEM  " << f.Path << ": " << f.Problem << "\n";
        else if (every)
            out << "  ok       " << f.Path << "\n";
        else
            ++unlisted;
    }
    if (unlisted > 0)
        out << "  ... and " << unlisted << " more that " << usable
            << (listing == TCheckListing::Auto ? " (--check --all lists them)" : "") << "\n";
}

} // namespace

// The same empty-problem test that PrintList uses for its ok lines.
int TSaverCheck::ShowablePictures() const {
    return int(std::count_if(Pictures.begin(), Pictures.end(),
                             [](const TCheckedFile& f) { return f.Problem.empty(); }));
}

int TSaverCheck::PlayableMusic() const {
    return int(std::count_if(Music.begin(), Music.end(),
                             [](const TCheckedFile& f) { return f.Problem.empty(); }));
}

TSaverCheck CheckLoadedSaver() {
    TSaverCheck check;
    TScratchFolder scratch;
    // A null list adds nothing.
    if (const auto& list = settings::SaverSetting.PictureList)
        for (const std::string& path : *list)
            check.Pictures.push_back({path, PictureProblem(path, scratch)});
    // Entries that are switched on but name no file: the loader has dropped them silently.
    if (settings::SettingsIni) {
        settings::TStringList keys;
        settings::SettingsIni->ReadSection("Pictures", keys);
        for (const std::string& key : keys) {
            std::string path = key;
            // ResolveMediaPath works on a copy of the key. An entry is added only if it does not
            // resolve, is switched on (a missing value counts as on) and still has a non-empty
            // path.
            if (!settings::ResolveMediaPath(path) &&
                settings::SettingsIni->ReadBool("Pictures", key, true) && !path.empty())
                check.Pictures.push_back({path, "no such file"});
        }
    }
    // MusicOn changes only the Music title; the music is checked even when it is switched off.
    check.MusicOn = settings::SaverSetting.PlayMusic;
    TMusicChecker music;
    for (const std::string& path : settings::MusicFiles())
        check.Music.push_back({path, music.Problem(path)});
    return check;
}

void PrintSaverCheck(std::ostream& out, const TSaverCheck& check, TCheckListing listing) {
    // Pictures always get a line, "Pictures: none" when the list is empty. Music and its share of
    // the total appear only when there is music.
    PrintList(out, "Pictures", "", check.Pictures, listing, "can be shown");
    if (!check.Music.empty())
        PrintList(out, "Music", check.MusicOn ? "" : ", switched off", check.Music, listing,
                  "can be played");
    out << "Total: " << check.ShowablePictures() << " of " << check.Pictures.size()
        << (check.Pictures.size() == 1 ? " picture" : " pictures") << " can be shown";
    if (!check.Music.empty())
        out << ", " << check.PlayableMusic() << " of " << check.Music.size()
            << (check.Music.size() == 1 ? " music file" : " music files") << " can be played";
    out << ".\n";
}

int CheckCommand(const std::vector<std::string>& args) {
    bool all = false;
    for (const std::string& a : args) {
        // Anything other than a first --all, a second --all included, returns 2 before any saver
        // data is loaded.
        if (a == "--all" && !all) {
            all = true;
        } else {
            std::cerr << "imagesaver: --check takes only --all, not " << a << "\n";
            return 2;
        }
    }
    settings::LoadSaverData();
    TSaverCheck check = CheckLoadedSaver();
    std::cout << "Saver " << settings::SettingsFileName << "\n";
    PrintSaverCheck(std::cout, check, all ? TCheckListing::Every : TCheckListing::Auto);
    std::cout.flush();
    // Music problems never change the exit code; only a saver with no showable picture gives 1.
    return check.ShowablePictures() > 0 ? 0 : 1;
}

} // namespace app
