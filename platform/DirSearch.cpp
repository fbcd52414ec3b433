#include "platform/DirSearch.h"

#include "platform/TextDecode.h"

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace platform {

namespace {

bool Glob(const std::u32string& name, const std::u32string& mask) {
    size_t n = 0, m = 0, starM = std::u32string::npos, starN = 0;
    while (n < name.size()) {
        // A star in the mask is always a wildcard, even against a star in the name (which
        // Linux names may hold).
        if (m < mask.size() && mask[m] == U'*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (starM != std::u32string::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == U'*')
        ++m;
    return m == mask.size();
}

bool MatchesFolded(const std::u32string& n, const std::u32string& m) {
    if (Glob(n, m))
        return true;
    bool hasDot = n.find(U'.') != std::u32string::npos;
    if (m.size() >= 2 && m.compare(m.size() - 2, 2, U".*") == 0 && !hasDot)
        return Glob(n, m.substr(0, m.size() - 2));
    if (!m.empty() && m.back() == U'.' && !hasDot)
        return Glob(n, m.substr(0, m.size() - 1));
    return false;
}

} // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
    return MatchesFolded(FoldCase32(name), FoldCase32(mask));
}

#ifndef _WIN32
// The Windows listing is in win/DirSearch.cpp.
bool FindFiles(const std::string& folder, std::string_view mask, std::vector<TSearchRec>& found) {
    found.clear();
    std::string dir = folder.empty() ? "./" : folder;
    if (dir.back() != '/')
        dir += '/';
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    std::u32string m = FoldCase32(mask);
    bool matchAll = m == U"*" || m == U"*.*";
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (!matchAll && !MatchesFolded(FoldCase32(name), m))
            continue;
        TSearchRec rec;
        rec.Name = std::string(name);
        if (e->d_type == DT_DIR) {
            rec.IsDirectory = true;
        } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            // A link counts as what it points to; a broken one as a file that fails to open.
            struct stat st;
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

#endif

} // namespace platform
