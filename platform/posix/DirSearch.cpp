/*
 * Lists the entries of a folder whose names match a mask, marking folders and special files such
 * as devices, pipes and sockets apart from regular files. It also identifies a folder by its
 * device and inode numbers.
 */
#include "platform/DirSearch.h"

#include <dirent.h>
#include <sys/stat.h>

namespace platform {

bool FindFiles(const std::string& folder, std::string_view mask, std::vector<TSearchRec>& found) {
    found.clear();
    // An empty folder means the current one. The trailing separator lets entry names be appended
    // directly for stat.
    std::string dir = folder.empty() ? "./" : folder;
    if (dir.back() != '/')
        dir += '/';
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    TMask m(mask);
    // readdir also yields "." and "..", which are kept whenever the mask matches them.
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (!m.Matches(name))
            continue;
        TSearchRec rec;
        rec.Name = std::string(name);
        if (e->d_type == DT_DIR) {
            rec.IsDirectory = true;
        } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            // A link counts as what it points to; a broken one as a file that fails to open.
            struct stat st;
            // DT_UNKNOWN comes from file systems that leave d_type unset. stat follows links, so a
            // link takes its target's kind, and a failed stat leaves the record a plain file.
            if (::stat((dir + rec.Name).c_str(), &st) == 0) {
                rec.IsDirectory = S_ISDIR(st.st_mode);
                rec.IsSpecial = !rec.IsDirectory && !S_ISREG(st.st_mode);
            }
        } else if (e->d_type != DT_REG) {
            rec.IsSpecial = true;
        }
        found.push_back(std::move(rec));
    }
    ::closedir(d);
    return true;
}

bool GetFolderId(const std::string& folder, TFolderId& id) {
    struct stat st;
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    id.Device = uint64_t(st.st_dev);
    id.Index = uint64_t(st.st_ino);
    return true;
}

} // namespace platform
