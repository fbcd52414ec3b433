#include "app/SettingsCommand.h"

#include "app/NewSaver.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/ProgramPath.h"
#include "platform/TextDecode.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace fs = std::filesystem;

namespace {

const char* const FirstSaverName = "Photos";

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string ConfigFolder() {
    std::string config = Env("XDG_CONFIG_HOME");
    if (!config.empty() && config[0] == '/')
        return WithSlash(config);
    std::string home = Env("HOME");
    return home.empty() ? std::string() : WithSlash(home) + ".config/";
}

bool IsProgram(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// A stale entry (a saver deleted since) is passed over, so the menu entry still opens one.
std::string WatchedSaver() {
    std::string config = ConfigFolder();
    if (config.empty())
        return {};
    std::string file = config + "imagesaver/watch.ini";
    if (::access(file.c_str(), R_OK) != 0)
        return {};
    std::string saver = platform::TIniFile(file).ReadString("Watch", "Saver", "");
    return IsProgram(saver) ? saver : std::string();
}

// Made, not changed: a saver's program is a link placed once, while saving its settings
// replaces the settings file, so the program's own time tells when the saver was made.
std::string NewestSaver() {
    std::string folder = DefaultSaverFolder();
    if (folder.empty())
        return {};
    std::string newest;
    timespec newestTime{};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string file = entry.path().filename().string();
        if (file.size() <= 4 || file[0] == '.' || file.compare(file.size() - 4, 4, ".002") != 0)
            continue;
        std::string program = folder + file.substr(0, file.size() - 4);
        struct stat st {};
        if (!IsProgram(program) || ::lstat(program.c_str(), &st) != 0)
            continue;
        const timespec& t = st.st_mtim;
        bool later =
            newest.empty() || t.tv_sec > newestTime.tv_sec ||
            (t.tv_sec == newestTime.tv_sec && t.tv_nsec > newestTime.tv_nsec) ||
            (t.tv_sec == newestTime.tv_sec && t.tv_nsec == newestTime.tv_nsec && program > newest);
        if (later) {
            newest = program;
            newestTime = t;
        }
    }
    return newest;
}

// What `xdg-user-dir PICTURES` answers; empty when it cannot be run or names no folder of its
// own (it answers the home folder for a folder the user never set).
std::string XdgPicturesFolder() {
    platform::TProcess ask;
    if (!ask.Start({.Args = {"xdg-user-dir", "PICTURES"},
                    .FindOnPath = true,
                    .Output = platform::TStream::Pipe,
                    .Errors = platform::TStream::Null}))
        return {};
    std::string text = ask.ReadOutput(65536);
    if (!ask.Wait().Success())
        return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty() || text[0] != '/' || text.find('\n') != std::string::npos)
        return {};
    std::string folder = WithSlash(fs::path(text).lexically_normal().string());
    if (folder == WithSlash(fs::path(Env("HOME")).lexically_normal().string()))
        return {};
    return folder;
}

// A folder a settings file can name and read back as the same path.
bool StorableFolder(const std::string& path) {
    return path.find("**") == std::string::npos && path.find('\\') == std::string::npos &&
           path.find_first_of("\r\n") == std::string::npos && platform::IsValidUtf8(path);
}

// The first saver of a user who has none: the pictures folder, every effect, as --new-saver
// would make it. A pictures folder that does not exist yet is still the one named: a saver
// lists its folders each time it starts, so the pictures put there later show up.
std::string MakeFirstSaver() {
    std::string folder = DefaultSaverFolder();
    if (folder.empty())
        throw std::runtime_error("no saver folder: set HOME or XDG_DATA_HOME");
    std::string pictures = XdgPicturesFolder();
    if (pictures.empty() && !Env("HOME").empty())
        pictures = WithSlash(Env("HOME")) + "Pictures/";
    std::string installed = platform::ResolvedProgramFileName();
    if (installed.empty())
        throw std::runtime_error("cannot tell where this program is");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder))
        throw std::runtime_error("cannot make the folder " + folder);

    std::string name = FirstSaverName;
    for (int n = 2; fs::exists(fs::symlink_status(folder + name)) ||
                    fs::exists(fs::symlink_status(folder + name + ".002"));
         ++n)
        name = std::string(FirstSaverName) + " " + std::to_string(n);

    TNewSaverOptions options;
    options.Name = name;
    if (!pictures.empty() && StorableFolder(pictures))
        options.PictureFolders.push_back(pictures);
    PlaceNewSaver(folder, options, installed);
    const std::string program = folder + name;

    if (options.PictureFolders.empty())
        std::cerr << "imagesaver: made the saver " << program
                  << " without pictures (no pictures folder a settings file can name)\n";
    else if (!fs::is_directory(pictures, ec))
        std::cerr << "imagesaver: made the saver " << program << "; it shows the pictures put "
                  << "into " << pictures << " (no such folder yet)\n";
    return program;
}

} // namespace

std::string ChosenSaver() {
    std::string saver = WatchedSaver();
    return saver.empty() ? NewestSaver() : saver;
}

int SettingsCommand(const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::cerr << "imagesaver: --settings takes no arguments\n";
        return 2;
    }
    try {
        std::string saver = ChosenSaver();
        if (saver.empty())
            saver = MakeFirstSaver();
        // The saver's own run finds its settings file beside itself, by its own name.
        std::string why = platform::RunInstead({saver, "/c"});
        std::cerr << "imagesaver: cannot run " << saver << ": " << why << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "imagesaver: " << e.what() << "\n";
        return 1;
    }
}

} // namespace app
