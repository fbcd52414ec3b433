#pragma once
// What the fuzz targets share: the input handed to code that reads files by name, without
// touching the disk. The bytes go into an anonymous in-memory file reached as
// /proc/self/fd/N, which stat() reports as a regular file like any picture on disk.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzzsupport {

class MemoryFile {
public:
    explicit MemoryFile(const char* name) : FFd(memfd_create(name, 0)) {
        if (FFd < 0)
            std::abort();
        FPath = "/proc/self/fd/" + std::to_string(FFd);
    }
    ~MemoryFile() { ::close(FFd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Replaces the content with the given bytes; returns the path that reads them.
    const std::string& Hold(const uint8_t* data, size_t size) {
        if (::ftruncate(FFd, 0) != 0)
            std::abort();
        size_t done = 0;
        while (done < size) {
            ssize_t n = ::pwrite(FFd, data + done, size - done, off_t(done));
            if (n <= 0)
                std::abort();
            done += size_t(n);
        }
        return FPath;
    }
    const std::string& Path() const { return FPath; }

private:
    int FFd;
    std::string FPath;
};

// A GIF's canvas is its logical screen, which a dozen bytes can make 16000 x 16000: a real
// picture of 768 MB, legitimately built (the background fills what the frame leaves, so no
// file size rules it out), that only slows the search down. Clearing canvases of a few
// megapixels took most of the time, for no more code reached than with small ones, so screens
// beyond a megapixel are passed over. plain points at the file's own bytes (after
// descrambling, if any).
inline bool HugeGifScreen(const uint8_t* plain, size_t size) {
    if (size < 10)
        return false;
    const uint64_t w = plain[6] | (plain[7] << 8), h = plain[8] | (plain[9] << 8);
    return w * h > (uint64_t(1) << 20);
}

// The same for a bitmap file: run-length coding can describe a huge picture in a few bytes.
inline bool HugeBmp(const uint8_t* plain, size_t size) {
    if (size < 26)
        return false;
    const auto i32 = [plain](size_t at) {
        return int32_t(uint32_t(plain[at]) | (uint32_t(plain[at + 1]) << 8) |
                       (uint32_t(plain[at + 2]) << 16) | (uint32_t(plain[at + 3]) << 24));
    };
    const int64_t w = i32(18), h = i32(22);
    return (w < 0 ? -w : w) * (h < 0 ? -h : h) > (int64_t(1) << 24);
}

// A private folder in memory-backed /dev/shm for code that needs real folder entries (a
// search by mask, a replacement by rename). Removed at exit by the process that made it.
std::string ScratchFolder();

} // namespace fuzzsupport
