#include "platform/FileAccess.h"
#include "platform/IniFile.h"
#include "platform/posix/HoldSignal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

TFileSignature ReadFileSignature(const std::string& path) {
    TFileSignature sig;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        sig.Exists = true;
        sig.Volume = uint64_t(st.st_dev);
        sig.Index = uint64_t(st.st_ino);
        sig.Size = uint64_t(st.st_size);
        sig.WrittenSec = uint64_t(st.st_mtim.tv_sec);
        sig.WrittenFraction = uint64_t(st.st_mtim.tv_nsec);
    }
    return sig;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        out.append(buf, size_t(n));
    }
}

namespace {

// Temporary files of earlier saves that died before their rename (the process was killed, the
// machine lost power). A writer holds a lock on its temporary file until the rename, so a file
// whose lock can be taken has no writer any more.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
    const std::string prefix = "." + base + ".tmp";
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size() ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            continue;
        const std::string path = dir + name;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view content) {
    auto fail = [&](const char* why) {
        throw EIniFileException("Unable to write to " + path + ": " + why);
    };
    std::string target = path;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Write through a link to the file it names rather than replacing the link.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode))
            fail("not a regular file");
        // The write bits are checked as well as access(): a file made read-only stays so even
        // for a user whom the system would let write it.
        if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
            fail("the file is read-only");
    }
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    struct stat dst;
    if (::stat(dir.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode))
        fail("the folder does not exist");
    if ((dst.st_mode & 0222) == 0 || ::access(dir.c_str(), W_OK | X_OK) != 0)
        fail("the folder is read-only");

    RemoveStaleTemporaries(dir, base);
    // A write past the file size limit then fails with EFBIG like a full disk, instead of
    // ending the process and leaving the temporary file behind.
    posix::THoldSignal holdFileSizeSignal(SIGXFSZ);
    std::random_device rd;
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tmp = dir + "." + base + ".tmp" + std::to_string(rd() % 1000000000u);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
        // Held until the file is renamed or removed: it tells another save that we are alive.
        // One that found the file before the lock was taken may have removed it: start again.
        struct stat mine, named;
        if (fd >= 0 && (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &mine) != 0 ||
                        ::lstat(tmp.c_str(), &named) != 0 || mine.st_ino != named.st_ino ||
                        mine.st_dev != named.st_dev)) {
            ::close(fd);
            fd = -1;
            errno = EEXIST;
        }
    }
    if (fd < 0)
        fail(std::strerror(errno));
    bool ok = true;
    size_t done = 0;
    while (ok && done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += size_t(n);
    }
    if (ok && exists) {
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only the owner may be kept; a file the user can write but not own becomes theirs.
        }
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ok && ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        int err = errno;
        ::unlink(tmp.c_str());
        ::close(fd);
        fail(std::strerror(err));
    }
    ::close(fd);
    // The rename itself reaches the disk only with the folder.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

} // namespace platform
