/*
 * Creates the scratch folder on first call as a unique directory under /dev/shm, aborting on
 * failure. At normal exit it is removed with its contents, ignoring errors.
 */
#include "FuzzSupport.h"

#include <filesystem>

namespace fuzzsupport {

namespace {

struct TFolder {
    std::string Path;
    TFolder() {
        char name[] = "/dev/shm/imagesaver-fuzz.XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        Path = std::string(name) + "/";
    }
    ~TFolder() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
};

} // namespace

std::string ScratchFolder() {
    static TFolder folder;
    return folder.Path;
}

} // namespace fuzzsupport
