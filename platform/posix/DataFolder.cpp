#include "platform/DataFolder.h"

#include "platform/ProgramPath.h"

#include <cstdlib>
#include <filesystem>

#ifndef IMAGESAVER_SOURCE_DATA_DIR
#define IMAGESAVER_SOURCE_DATA_DIR ""
#endif
#ifndef IMAGESAVER_DATA_FROM_BINDIR
#define IMAGESAVER_DATA_FROM_BINDIR "../share/imagesaver/"
#endif
#ifndef IMAGESAVER_DATA_INSTALL_FULL_DIR
#define IMAGESAVER_DATA_INSTALL_FULL_DIR "/usr/local/share/imagesaver/"
#endif

namespace platform {

namespace {

namespace fs = std::filesystem;

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string WithSeparator(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// An XDG base folder: the variable when it holds an absolute path, else its default below the
// home folder.
std::string EnvFolder(const char* variable, const char* underHome) {
    const char* v = std::getenv(variable);
    if (v && *v == '/')
        return v;
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + underHome;
    return {};
}

} // namespace

std::string DefaultDataFolder() {
    std::string user = EnvFolder("XDG_DATA_HOME", "/.local/share");
    // The user's folder also holds the folder of savers made with --new-saver; only the
    // data folder's own contents make it one.
    if (!user.empty() && IsFolder(user + "/imagesaver/") &&
        (IsFolder(user + "/imagesaver/sample/") || IsFolder(user + "/imagesaver/background/") ||
         IsFile(user + "/imagesaver/readme.txt") || !IsFolder(user + "/imagesaver/savers/")))
        return user + "/imagesaver/";
    // Installed beside the program file (also after moving the whole installation; a saver
    // linked to the installed program finds it through the link), else the data folder of
    // the source tree the build came from, else the configured install place.
    std::string resolved = ResolvedProgramFileName();
    std::string exeDir = resolved.substr(0, resolved.rfind('/') + 1);
    if (!exeDir.empty() && IsFolder(exeDir + IMAGESAVER_DATA_FROM_BINDIR)) {
        std::error_code ec;
        auto installed = fs::canonical(exeDir + IMAGESAVER_DATA_FROM_BINDIR, ec);
        return WithSeparator(ec ? exeDir + IMAGESAVER_DATA_FROM_BINDIR : installed.string());
    }
    std::string source = IMAGESAVER_SOURCE_DATA_DIR;
    if (!source.empty() && IsFolder(source))
        return WithSeparator(source);
    return WithSeparator(IMAGESAVER_DATA_INSTALL_FULL_DIR);
}

} // namespace platform
