#include "platform/DynamicLibrary.h"

#include "platform/ProgramPath.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#ifndef IMAGESAVER_LIB_FROM_BINDIR
#define IMAGESAVER_LIB_FROM_BINDIR "../lib/imagesaver/"
#endif
#ifndef IMAGESAVER_LIB_INSTALL_FULL_DIR
#define IMAGESAVER_LIB_INSTALL_FULL_DIR "/usr/local/lib/imagesaver/"
#endif

namespace platform {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool EndsWithDll(const std::string& name) {
    if (name.size() < 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".dll";
}

TLibraryHandle Open(const std::string& path) {
    // RTLD_LOCAL: a library's own symbols never satisfy another's.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

std::string PlatformLibraryPath(const std::string& path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    size_t slash = p.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : p.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    if (EndsWithDll(name))
        name = "lib" + name.substr(0, name.size() - 4) + ".so";
    return folder + name;
}

std::vector<std::string> LibrarySearchFolders() {
    std::vector<std::string> folders;
    // A saver is mostly a link to the program in a folder of its own: after the link's folder
    // come those beside the program it names, so a program run from anywhere (a build folder,
    // an installation moved elsewhere) still finds its libraries.
    for (const std::string& exe : {ProgramFileName(), ResolvedProgramFileName()}) {
        size_t slash = exe.find_last_of('/');
        if (slash == std::string::npos)
            continue;
        std::string dir = exe.substr(0, slash + 1);
        if (std::find(folders.begin(), folders.end(), dir) != folders.end())
            continue;
        folders.push_back(dir);
        folders.push_back(dir + IMAGESAVER_LIB_FROM_BINDIR);
    }
    folders.push_back(IMAGESAVER_LIB_INSTALL_FULL_DIR);
    return folders;
}

TLibraryHandle LoadDynamicLibrary(const std::string& path) {
    if (path.empty())
        return nullptr;
    std::string file = PlatformLibraryPath(path);
    if (std::any_of(path.begin(), path.end(), IsSeparator))
        return Open(file);
    for (const std::string& folder : LibrarySearchFolders()) {
        std::string candidate = folder + file;
        if (access(candidate.c_str(), F_OK) == 0) {
            if (TLibraryHandle h = Open(candidate))
                return h;
        }
    }
    return Open(file);
}

void* GetLibrarySymbol(TLibraryHandle library, const char* name) {
    if (!library || !name)
        return nullptr;
    return dlsym(library, name);
}

void FreeDynamicLibrary(TLibraryHandle library) {
    if (library)
        dlclose(library);
}

std::string SystemLibraryFolder() {
    // No Windows system libraries here; what would be loaded from there is absent.
    return {};
}

} // namespace platform
