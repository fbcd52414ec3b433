// WebP, HEIF and TIFF pictures need libraries that the Windows build does not have yet. A
// picture in one of them fails to load with a message that says so, as a damaged file would:
// the show keeps the previous picture and the long options print the reason.
#include "gfx/Heif.h"
#include "gfx/Tiff.h"
#include "gfx/Webp.h"

#include <stdexcept>

namespace gfx {

namespace {

[[noreturn]] void NotRead(const std::string& what, const char* format) {
    throw std::runtime_error(what + ": " + format + " pictures are not read by this Windows build");
}

} // namespace

Bitmap DecodeWebp(const uint8_t*, size_t, TColor) {
    NotRead("picture", "WebP");
}
Bitmap LoadWebp(const std::string& path, TColor) {
    NotRead(path, "WebP");
}
Bitmap DecodeWebpProfiled(const uint8_t*, size_t, TColor, const ColorOptions&) {
    NotRead("picture", "WebP");
}
Bitmap LoadWebpProfiled(const std::string& path, TColor, const ColorOptions&) {
    NotRead(path, "WebP");
}
Bitmap DecodeHeif(const uint8_t*, size_t, TColor) {
    NotRead("picture", "HEIF");
}
Bitmap LoadHeif(const std::string& path, TColor) {
    NotRead(path, "HEIF");
}
Bitmap DecodeHeifProfiled(const uint8_t*, size_t, TColor, const ColorOptions&) {
    NotRead("picture", "HEIF");
}
Bitmap LoadHeifProfiled(const std::string& path, TColor, const ColorOptions&) {
    NotRead(path, "HEIF");
}
Bitmap DecodeTiff(const uint8_t*, size_t, TColor) {
    NotRead("picture", "TIFF");
}
Bitmap LoadTiff(const std::string& path, TColor) {
    NotRead(path, "TIFF");
}
Bitmap DecodeTiffProfiled(const uint8_t*, size_t, TColor, const ColorOptions&) {
    NotRead("picture", "TIFF");
}
Bitmap LoadTiffProfiled(const std::string& path, TColor, const ColorOptions&) {
    NotRead(path, "TIFF");
}

} // namespace gfx
