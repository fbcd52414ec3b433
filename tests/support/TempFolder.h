/*
 * Gives each test a fresh, uniquely named folder under the system temp directory and deletes it
 * with everything in it when the object is destroyed. Dir, Path, Write and MakeDir hand back paths
 * spelled with forward slashes, and ReadFile and FileMode let a test inspect what it produced.
 */
#pragma once
// A temporary folder for one test, removed with everything in it (read-only parts included)
// when the test ends.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace testsupport {

class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "imagesaver-test-XXXXXX").string();
        // mkdtemp fills in the six X's in place, which is why the pattern is a mutable string
        // rather than a path.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // Owner rights are added to every entry that is not a symlink first, so read-only files or
        // folders cannot stop remove_all. Errors go into ec and are ignored, so the destructor
        // never throws.
        for (auto it = std::filesystem::recursive_directory_iterator(FPath, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(FPath, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, ending in "/", spelled with "/" on every system (as the program spells paths).
    std::string Dir() const { return FPath.generic_string() + "/"; }
    std::string Path(const std::string& relative) const { return Dir() + relative; }

    std::string Write(const std::string& relative, const std::string& content) const {
        std::filesystem::path p = FPath / relative;
        // Missing parent folders are created first, so a name like "a/b/c.txt" works in an empty
        // folder.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.generic_string();
    }
    std::string MakeDir(const std::string& relative) const {
        std::filesystem::create_directories(FPath / relative);
        return (FPath / relative).generic_string() + "/";
    }

private:
    std::filesystem::path FPath;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline unsigned FileMode(const std::string& path) {
    struct stat st;
    // Keeps only the permission and special bits, so 0100644 becomes 0644. Returns 0 when stat
    // fails.
    return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

} // namespace testsupport
