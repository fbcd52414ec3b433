/*
 * Makes and lists savers, where a saver is a settings file NAME.002 with a symbolic link NAME to
 * this program beside it. NewSaverCommand parses the arguments into TNewSaverOptions and picks the
 * folder. Without --force it refuses to overwrite. It writes the settings under a temporary name
 * and renames them into place, then links the program in the same way. Finally it loads the new
 * saver's settings as the saver would, to count and check its pictures. Bad input is thrown as
 * TUsageError and ends with exit code 2; other failures end with 1. ListSaversCommand finds the
 * .002 files of a folder and counts the pictures of each.
 */
#include "app/NewSaver.h"

#include "app/CheckSaver.h"

#include "platform/IniFile.h"
#include "platform/ProgramPath.h"
#include "platform/StrToInt.h"
#include "platform/TextDecode.h"
#include "settings/ExtraSettings.h"
#include "settings/MediaLists.h"
#include "settings/SaverSetting.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace fs = std::filesystem;

namespace {

// Bad input: the one line the user sees.
struct TUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Exit code 2 marks bad input, as the usage errors of the long options do.
int Fail(const std::string& message) {
    std::cerr << "imagesaver: " << message << "\n";
    return 2;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0; // a dangling link is still in the way
}

// An empty path becomes "/".
std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// An absolute folder path ending in "/", as a folder entry of a media section stores it.
std::string FolderEntry(const std::string& option, const std::string& dir) {
    // Rejects an empty value, a path that names a file, and one that names no folder; an error
    // from fs::absolute also counts as no such folder. Unlike the hack's --pictures, a picture
    // file is not taken to stand for its folder: "--pictures ./a.jpg" is refused with a hint to
    // give its folder.
    if (dir.empty())
        throw TUsageError(option + " needs a folder");
    std::error_code ec;
    fs::path abs = fs::absolute(dir, ec);
    if (!ec && fs::exists(abs, ec) && !fs::is_directory(abs, ec))
        throw TUsageError(option + " " + dir + ": is a file, not a folder (give the folder " +
                          "that holds it)");
    if (ec || !fs::is_directory(abs, ec))
        throw TUsageError(option + " " + dir + ": no such folder");
    std::string path = WithSlash(abs.lexically_normal().string());
    // A key cannot hold "=" (it is stored as "**"), so a path with "**" of its own would read
    // back as another path; "\" would read as a folder separator; a line break would end
    // the key.
    if (path.find("**") != std::string::npos || path.find('\\') != std::string::npos ||
        path.find_first_of("\r\n") != std::string::npos)
        throw TUsageError(option + " " + dir + ": a saver cannot name this folder (it holds " +
                          "\"**\", \"\\\" or a line break)");
    // Names read back from a settings file that are not UTF-8 count as Windows text.
    if (!platform::IsValidUtf8(path))
        throw TUsageError(option + " " + dir + ": a saver cannot name this folder (its path " +
                          "is not UTF-8)");
    // Both read and search permission are required; lacking either one is a usage error.
    if (access(path.c_str(), R_OK | X_OK) != 0)
        throw TUsageError(option + " " + dir + ": folder not readable");
    return path;
}

// Each "=" becomes "**": "/p/a=b/" is stored as "/p/a**b/". FolderEntry refuses paths that already
// hold "**", so the key reads back as exactly one path.
std::string EncodeKey(const std::string& path) {
    std::string key;
    for (char c : path)
        key += c == '=' ? std::string("**") : std::string(1, c);
    return key;
}

// An exact duplicate is dropped without a word. A path that differs from an earlier one only in
// case is an error, and it is checked against every earlier entry.
void AddFolder(std::vector<std::string>& list, const std::string& option, const std::string& path) {
    for (const std::string& have : list) {
        if (have == path)
            return;
        // Keys match without regard to case: two such folders would be one entry.
        if (strcasecmp(have.c_str(), path.c_str()) == 0)
            throw TUsageError(option + " " + path + ": differs from " + have +
                              " only in case, which a settings file cannot tell apart");
    }
    list.push_back(path);
}

// NAME must come first and must not start with "--". The other arguments may come in any order,
// and a later --interval, --title or --dir replaces an earlier one. dir and force come back
// through the parameters, not in the options.
TNewSaverOptions ParseNewSaver(const std::vector<std::string>& args, std::string& dir,
                               bool& force) {
    TNewSaverOptions o;
    if (args.empty() || args[0].rfind("--", 0) == 0)
        throw TUsageError("--new-saver needs a NAME (then --pictures DIR ...)");
    o.Name = args[0];
    if (std::string why = CheckSaverName(o.Name); !why.empty())
        throw TUsageError("bad saver name \"" + o.Name + "\": " + why);
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next parameter as the value and advances i past it, throwing when the option
        // is the last argument. "--title --force" therefore sets the title to "--force".
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw TUsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--pictures") {
            AddFolder(o.PictureFolders, a, FolderEntry(a, value()));
        } else if (a == "--music") {
            AddFolder(o.MusicFolders, a, FolderEntry(a, value()));
        } else if (a == "--interval") {
            const std::string& v = value();
            int32_t n = 0;
            if (!platform::TryStrToInt(v, n) || n < 1 || n > 1000)
                throw TUsageError("--interval " + v + ": give whole seconds from 1 to 1000");
            o.Interval = n;
        } else if (a == "--shuffle") {
            o.Shuffle = true;
        } else if (a == "--title") {
            o.Title = value();
            if (o.Title.find_first_of("\r\n") != std::string::npos ||
                !platform::IsValidUtf8(o.Title))
                throw TUsageError("--title: the title must be one line of UTF-8 text");
        } else if (a == "--dir") {
            dir = value();
            if (dir.empty())
                throw TUsageError("--dir needs a folder");
        } else if (a == "--force") {
            force = true;
        } else {
            throw TUsageError("--new-saver: unknown argument " + a);
        }
    }
    if (o.PictureFolders.empty())
        throw TUsageError("--new-saver needs at least one --pictures DIR");
    return o;
}

// Makes the link at a temporary name and renames it over the saver: a saver that is being
// replaced is never missing.
void PlaceProgram(const std::string& program, const std::string& target) {
    // The pid in the temporary name keeps two runs from sharing it, and any leftover at that name
    // is removed first. rename replaces an existing link or file in one step, so --force needs no
    // earlier removal; when rename fails, the temporary link is removed again.
    std::string tmp = target + ".new" + std::to_string(getpid());
    ::unlink(tmp.c_str());
    if (::symlink(program.c_str(), tmp.c_str()) != 0)
        throw std::runtime_error("cannot make " + target + ": " + std::strerror(errno));
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw std::runtime_error("cannot make " + target + ": " + std::strerror(e));
    }
}

// The number of pictures a saver shows, from its settings read as the saver reads them.
size_t CountPictures(const std::string& program) {
    // Loads into the global SaverSetting and replaces whatever was loaded before, so each call
    // leaves the latest saver's settings in place.
    settings::LoadSaverData(program);
    return settings::SaverSetting.PictureList->size();
}

// An empty dir selects the default folder, and an empty default is a usage error. A given dir is
// made absolute, normalized and ended with '/'.
std::string ChosenFolder(const std::string& dir) {
    if (dir.empty()) {
        std::string folder = DefaultSaverFolder();
        if (folder.empty())
            throw TUsageError("no saver folder: set HOME or XDG_DATA_HOME, or give --dir");
        return folder;
    }
    std::error_code ec;
    return WithSlash(fs::absolute(dir, ec).lexically_normal().string());
}

} // namespace

// XDG_DATA_HOME counts only when it is an absolute path; otherwise HOME/.local/share is used. With
// neither set the result is empty.
std::string DefaultSaverFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/')
        return WithSlash(data) + "imagesaver/savers/";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return WithSlash(home) + ".local/share/imagesaver/savers/";
    return {};
}

// Returns empty for a good name, else the first reason found, in the order checked: "my.saver"
// gives the "." reason, and "-x" reads as an option. The 200 limit counts bytes. Bytes of 0x80 and
// above pass the loop and are judged by the UTF-8 check at the end.
std::string CheckSaverName(const std::string& name) {
    if (name.empty())
        return "it is empty";
    if (name == "." || name == "..")
        return "it names a folder";
    if (name.size() > 200)
        return "it is longer than 200 characters";
    if (name[0] == '-')
        return "it would read as an option";
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f)
            return "it holds a control character";
        if (c == '/' || c == '\\' || c == ':')
            return "it must be a plain file name, not a path";
        // The settings file is found by the name without its extension, and "~" asks for a
        // short-name lookup: either would lead the saver to another settings file.
        if (c == '.')
            return "it must not hold a \".\" (the settings file would be looked for under "
                   "the part before it)";
        if (c == '~')
            return "it must not hold a \"~\" (the settings file would be looked for under "
                   "another name)";
    }
    if (!platform::IsValidUtf8(name))
        return "it is not UTF-8 text";
    return {};
}

// All writes sit between BeginUpdate and EndUpdate, and an exception cancels the update before it
// is rethrown. The title falls back to the name. The interval is 5 when o.Interval is not
// positive. PlayMusic is on exactly when music folders were given.
void WriteNewSaverSettings(const std::string& path, const TNewSaverOptions& o) {
    platform::TIniFile ini(path);
    ini.BeginUpdate();
    try {
        ini.WriteString("Set", "ScrName", o.Title.empty() ? o.Name : o.Title);
        ini.WriteBool("Set", "StetchImage", true);
        ini.WriteBool("Set", "RandomImage", o.Shuffle);
        ini.WriteInteger("Set", "ImageInterval", o.Interval > 0 ? o.Interval : 5);
        ini.WriteBool("Set", "PlayMusic", !o.MusicFolders.empty());
        ini.WriteBool("Set", "LoopMusic", true);
        // On a desktop a saver ends when the mouse moves, as every other one does; the
        // dialog's exit box can switch it off.
        ini.WriteBool("Set", "MouseMove", true);
        // Captions placed at the foot of the screen but switched off, so the dialog's
        // caption box can turn them on.
        ini.WriteInteger("Caption", "Position", 3);
        ini.WriteBool("Caption", "ForceHide", true);
        ini.WriteBool("Caption", "IncludeFilename", true);
        ini.WriteBool("Caption", "IncludeAdditionalText", false);
        // No "Transitions" section: every effect the show picks from by default.
        for (const std::string& folder : o.PictureFolders)
            ini.WriteBool("Pictures", EncodeKey(folder), true);
        for (const std::string& folder : o.MusicFolders)
            ini.WriteBool("Music", EncodeKey(folder), true);
        settings::WriteNewSaverExtras(ini);
        ini.EndUpdate();
    } catch (...) {
        ini.CancelUpdate();
        throw;
    }
}

// The settings go to a temporary name in the same folder, starting with ".", so ListSaversCommand
// skips it, and are renamed over NAME.002. Only then is the program link placed. A write failure
// is reported without its cause.
void PlaceNewSaver(const std::string& folder, const TNewSaverOptions& o,
                   const std::string& installed) {
    const std::string program = folder + o.Name, settingsFile = program + ".002";
    // The settings file comes first: a saver program never stands without it.
    std::string tmp = folder + "." + o.Name + ".002.new" + std::to_string(getpid());
    ::unlink(tmp.c_str());
    try {
        WriteNewSaverSettings(tmp, o);
    } catch (const std::exception&) {
        ::unlink(tmp.c_str());
        throw std::runtime_error("cannot write " + settingsFile);
    }
    if (::rename(tmp.c_str(), settingsFile.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw std::runtime_error("cannot write " + settingsFile + ": " + std::strerror(e));
    }
    PlaceProgram(installed, program);
}

int NewSaverCommand(const std::vector<std::string>& args) {
    try {
        std::string dirOption;
        bool force = false;
        TNewSaverOptions o = ParseNewSaver(args, dirOption, force);
        std::string folder = ChosenFolder(dirOption);
        std::string program = folder + o.Name, settingsFile = program + ".002";
        // Exists uses lstat, so even a dangling link at either name blocks the run unless --force
        // is given.
        if (!force && (Exists(program) || Exists(settingsFile)))
            throw TUsageError("a saver named " + o.Name + " already exists in " + folder +
                              " (--force replaces it)");
        std::string installed = platform::ResolvedProgramFileName();
        if (installed.empty())
            throw std::runtime_error("cannot tell where this program is");
        std::error_code ec;
        // ec serves only to explain a failure. Success is judged by whether the folder exists
        // afterwards, so a folder that is already there passes.
        fs::create_directories(folder, ec);
        std::error_code isFolder;
        if (!fs::is_directory(folder, isFolder))
            throw std::runtime_error("cannot make the folder " + folder +
                                     (ec ? ": " + ec.message() : std::string()));
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            throw std::runtime_error("cannot write in the folder " + folder + ": " +
                                     std::strerror(errno));
        // rename cannot put a file over a folder, so a folder at either name is reported before
        // anything is written, even with --force.
        if (fs::is_directory(program, ec) || fs::is_directory(settingsFile, ec))
            throw std::runtime_error(program + " is a folder");

        PlaceNewSaver(folder, o, installed);

        // The saver's own settings, read here as the saver reads them (extra formats
        // included), and each of its files tried.
        const size_t count = CountPictures(program);
        // Runs after CountPictures has loaded the new saver's settings.
        TSaverCheck check = CheckLoadedSaver();
        std::cout << "Made the saver " << o.Name << ":\n"
                  << "  program  " << program << " -> " << installed << "\n"
                  << "  settings " << settingsFile << "\n";
        for (const std::string& f : o.PictureFolders)
            std::cout << "  pictures " << f << "\n";
        for (const std::string& f : o.MusicFolders)
            std::cout << "  music    " << f << "\n";
        std::cout << count << (count == 1 ? " picture" : " pictures")
                  << " there now; new ones in these folders show up by themselves.\n";
        PrintSaverCheck(std::cout, check, TCheckListing::Problems);
        std::cout << "Try it: \"" << program << "\" /s   (settings: /c, what it will do: "
                  << "--check)\n";
        std::cout.flush();
        // No pictures yet is only a notice on stderr; the saver was made, and the exit code stays
        // 0.
        if (count == 0)
            std::cerr << "imagesaver: no pictures there yet; the saver shows them once some are "
                         "added\n";
        return 0;
    } catch (const TUsageError& e) {
        return Fail(e.what());
    } catch (const std::exception& e) {
        std::cerr << "imagesaver: " << e.what() << "\n";
        return 1;
    }
}

// Only "--dir DIR" pairs are accepted, and a later one replaces an earlier one. Anything else,
// including --dir with a missing or empty value, is a usage error.
int ListSaversCommand(const std::vector<std::string>& args) {
    try {
        std::string dirOption;
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--dir" && i + 1 < args.size() && !args[i + 1].empty())
                dirOption = args[++i];
            else
                throw TUsageError("--list-savers takes only --dir DIR");
        }
        std::string folder = ChosenFolder(dirOption);
        std::vector<std::string> names;
        std::error_code ec;
        // A missing folder leaves names empty, and the listing then says there are no savers; any
        // other read error is reported.
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            std::string file = entry.path().filename().string();
            // Counts every non-hidden entry ending in ".002" with at least one character before
            // it: "Photos.002" lists Photos.
            if (file.size() > 4 && file.compare(file.size() - 4, 4, ".002") == 0 && file[0] != '.')
                names.push_back(file.substr(0, file.size() - 4));
        }
        if (ec && ec != std::errc::no_such_file_or_directory)
            throw TUsageError("cannot read " + folder + ": " + ec.message());
        std::sort(names.begin(), names.end());
        if (names.empty()) {
            std::cout << "No savers in " << folder << "\n";
            return 0;
        }
        std::cout << "Savers in " << folder << ":\n";
        for (const std::string& name : names) {
            std::string program = folder + name;
            std::cout << "  " << name << "\t";
            // A settings file whose program is missing or not executable is listed without a
            // count.
            if (access(program.c_str(), X_OK) != 0) {
                std::cout << "no program beside its settings file\n";
                continue;
            }
            // Each call reloads the global settings for this saver, so the counts do not carry
            // over from one saver to the next.
            size_t count = CountPictures(program);
            std::cout << count << (count == 1 ? " picture\n" : " pictures\n");
        }
        return 0;
    } catch (const TUsageError& e) {
        return Fail(e.what());
    }
}

} // namespace app
