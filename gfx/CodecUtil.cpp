#include "gfx/CodecUtil.h"

#include "gfx/FilePath.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace gfx::codec {

namespace {

// The largest legitimate picture file: an uncompressed 32-bit bitmap at the pixel limit, plus
// room for headers. Anything longer is not read into memory at all.
constexpr uint64_t MaxPictureFileBytes =
    uint64_t(MaxPicturePixels) * BytesPerQuadPixel + (uint64_t(1) << 20);

} // namespace

std::vector<uint8_t> ReadPictureFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status status = fs::status(Utf8Path(path), ec);
    if (status.type() == fs::file_type::not_found)
        throw std::runtime_error(path + ": file not found");
    if (ec)
        throw std::runtime_error(path + ": " + ec.message());
    if (fs::is_directory(status))
        throw std::runtime_error(path + ": is a folder, not a picture file");
    // Reading a pipe or device could block forever or never end.
    if (!fs::is_regular_file(status))
        throw std::runtime_error(path + ": not a regular file");

    std::ifstream in(Utf8Path(path), std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot open file");
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0)
        throw std::runtime_error(path + ": cannot read file");
    if (size == 0)
        throw std::runtime_error(path + ": empty file");
    if (uint64_t(size) > MaxPictureFileBytes)
        throw std::runtime_error(path + ": file too large for a picture");
    in.seekg(0, std::ios::beg);

    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    // The file may have shrunk since its size was taken.
    if (in.gcount() != size)
        throw std::runtime_error(path + ": cannot read file");
    return bytes;
}

} // namespace gfx::codec
