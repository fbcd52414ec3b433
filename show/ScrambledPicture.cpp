/*
 * Checks that a scrambled picture file is an ordinary file of bounded size, reads it whole, XORs
 * every byte with the mask and writes the result, turning any failure into a std::runtime_error
 * that carries the system error text. It also splits paths by scanning backward to the last
 * separator.
 */
#include "show/ScrambledPicture.h"

#include "gfx/Bitmap.h"
#include "gfx/FilePath.h"
#include "settings/FileHelpers.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace show {

namespace {

// An error of zero, as left by stream failures that set no errno, is reported as EIO.
[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
    throw std::runtime_error(std::string("cannot ") + what + " " + path + ": " +
                             std::strerror(error ? error : EIO));
}

} // namespace

void UnscrambleFile(const std::string& source, const std::string& target) {
    std::vector<char> buffer;
    {
        // A pipe or device named in a picture list would block the show or never end, and a
        // file larger than any picture would only exhaust memory.
        constexpr off_t MaxBytes =
            off_t(gfx::MaxPicturePixels) * gfx::BytesPerQuadPixel + (off_t(1) << 20);
        struct stat st;
        if (::stat(settings::ToNativePath(source).c_str(), &st) != 0)
            Fail("read", source, errno);
        if (!S_ISREG(st.st_mode))
            Fail("read", source, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        // The limit is MaxPicturePixels times BytesPerQuadPixel plus 1 MiB.
        if (st.st_size > MaxBytes)
            Fail("read", source, EFBIG);
        // Clearing errno keeps a stale value from an earlier call out of the message.
        errno = 0;
        std::ifstream in(gfx::Utf8Path(settings::ToNativePath(source)), std::ios::binary);
        if (!in)
            Fail("read", source, errno);
        buffer.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Reading to the end sets eofbit and failbit, so only badbit marks a real read error.
        if (in.bad())
            Fail("read", source, errno);
    }
    for (char& c : buffer)
        c = char(uint8_t(c) ^ ScrambleMask);
    errno = 0;
    std::ofstream out(gfx::Utf8Path(settings::ToNativePath(target)),
                      std::ios::binary | std::ios::trunc);
    if (!out)
        Fail("write", target, errno);
    out.write(buffer.data(), std::streamsize(buffer.size()));
    // close() flushes, so checking the stream after it also catches errors from the final write.
    out.close();
    if (!out)
        Fail("write", target, errno);
}

std::string ExtractFileExt(const std::string& path) {
    // The scan stops at the first separator from the end, so a dot in a folder name never counts:
    // "x/pic.jpg" gives ".jpg", "a.b/c" gives "", "name." gives ".".
    for (size_t i = path.size(); i-- > 0;) {
        if (settings::IsPathDelimiter(path[i]))
            break;
        if (path[i] == '.')
            return path.substr(i);
    }
    return {};
}

// "dir/sub/a.jpg" gives "dir/sub/"; a bare "a.jpg" gives "".
std::string ExtractFilePath(const std::string& path) {
    for (size_t i = path.size(); i-- > 0;)
        if (settings::IsPathDelimiter(path[i]))
            return path.substr(0, i + 1);
    return {};
}

} // namespace show
