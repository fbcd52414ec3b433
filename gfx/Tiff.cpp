/*
 * Decodes the first page of a TIFF held in memory into a Bitmap, with libtiff reading through
 * client callbacks over a MemoryFile cursor rather than a file. DecodeTiffProfiled opens with a
 * capped allocation size and silenced messages, checks the size, and lets TIFFRGBAImage read the
 * layout into an upright 32-bit raster. It then optionally converts colours by the embedded ICC
 * profile and composes the premultiplied pixels onto the background. The Load variants read the
 * whole file first and decode inside codec::WithFileName; the plain variants pass default
 * ColorOptions.
 */
#include "gfx/Tiff.h"

#include "gfx/CodecUtil.h"
#include "gfx/ColorProfile.h"

#include <tiffio.h>

#include <bit>
#include <cstring>
#include <memory>

namespace gfx {

namespace {

// Pos stays within 0..Size because SeekProc clamps it, so ReadProc never reads past Data.
struct MemoryFile {
    const uint8_t* Data;
    size_t Size;
    size_t Pos = 0;
};

// Copies what is left up to count: with Size 100, Pos 90 and count 32 it returns 10 and leaves Pos
// at 100, and the next call returns 0.
tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t count) {
    auto* f = static_cast<MemoryFile*>(h);
    if (count <= 0 || f->Pos >= f->Size)
        return 0;
    size_t n = std::min(size_t(count), f->Size - f->Pos);
    std::memcpy(buf, f->Data + f->Pos, n);
    f->Pos += n;
    return tmsize_t(n);
}
// Nothing is written: the file is opened read-only.
tmsize_t WriteProc(thandle_t, void*, tmsize_t) {
    return 0;
}
// Seeks past the end clamp to Size, so a bad offset in the file ends in a short read instead of an
// out-of-range Pos.
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    uint64_t base = whence == SEEK_CUR ? f->Pos : whence == SEEK_END ? f->Size : 0;
    uint64_t pos = base + off;
    if (pos > f->Size)
        pos = f->Size;
    f->Pos = size_t(pos);
    return toff_t(pos);
}
int CloseProc(thandle_t) {
    return 0;
}
toff_t SizeProc(thandle_t h) {
    return toff_t(static_cast<MemoryFile*>(h)->Size);
}
// Mapping is refused, so libtiff reads everything through ReadProc.
int MapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void UnmapProc(thandle_t, void*, toff_t) {}

// Messages stay inside: the show never prints, and the long options report our own error.
int Quiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Deleters so the handle and options are released on every exit, including codec::Fail throws.
struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

} // namespace

Bitmap DecodeTiff(const uint8_t* data, size_t size, TColor background) {
    return DecodeTiffProfiled(data, size, background, ColorOptions{});
}

Bitmap DecodeTiffProfiled(const uint8_t* data, size_t size, TColor background,
                          const ColorOptions& color) {
    // Eight bytes is the smallest classic TIFF header.
    if (data == nullptr || size < 8)
        codec::Fail("not a TIFF picture");
    MemoryFile file{data, size};
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    // No single allocation may exceed the raster of the largest allowed picture, so a file
    // claiming a huge strip fails inside libtiff.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(),
                                        tmsize_t(MaxPicturePixels) * BytesPerQuadPixel);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Quiet, nullptr);
    // "m" turns off mapping; file and options are declared first, so they outlive the handle.
    std::unique_ptr<TIFF, TiffClose> tif(TIFFClientOpenExt("picture", "rm", &file, ReadProc,
                                                           WriteProc, SeekProc, CloseProc, SizeProc,
                                                           MapProc, UnmapProc, options.get()));
    if (!tif)
        codec::Fail("not a readable TIFF picture");
    uint32_t w = 0, h = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) ||
        !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h) || w == 0 || h == 0)
        codec::Fail("bad TIFF size");
    // Checked before libtiff allocates anything for the picture.
    CheckPictureSize(w, h);
    // The message buffers of the RGBA image calls are 1024 bytes.
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tif.get(), message))
        codec::Fail(std::string("unsupported TIFF layout: ") + message);
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tif.get(), 0, message))
        codec::Fail(std::string("unreadable TIFF: ") + message);
    // Ends the image on every exit; declared after tif, so it runs before TIFFClose.
    struct End {
        TIFFRGBAImage* Img;
        ~End() { TIFFRGBAImageEnd(Img); }
    } end{&img};
    // Upright by the orientation tag; the turned size is what gets allocated.
    img.req_orientation = ORIENTATION_TOPLEFT;
    const uint32_t ow = img.width, oh = img.height;
    // The raster is sized from img, so its dimensions are checked as well.
    CheckPictureSize(ow, oh);
    // The product is taken in size_t, so large sizes cannot wrap in 32 bits.
    std::unique_ptr<uint32_t[]> raster(new uint32_t[size_t(ow) * oh]);
    if (!TIFFRGBAImageGet(&img, raster.get(), ow, oh))
        codec::Fail("corrupt TIFF data");
    // In memory each pixel is R, G, B, A on a little-endian machine. libtiff has already
    // turned CMYK into RGB by the plain ink formula, so a CMYK profile no longer fits.
    uint32_t iccSize = 0;
    void* icc = nullptr;
    uint16_t photometric = PHOTOMETRIC_RGB;
    // Falls back to libtiff's default when the tag is absent.
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    // The byte order R, G, B, A is only assumed on little-endian machines; an empty profile is
    // skipped.
    if (color.Manage && std::endian::native == std::endian::little &&
        TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc && iccSize) {
        const auto* bytes = static_cast<const uint8_t*>(icc);
        // Grey sources tell ConvertColors the profile is a grey one even though the raster holds
        // RGBA.
        const bool gray =
            photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
        auto* pixels = reinterpret_cast<uint8_t*>(raster.get());
        // Converted in place, one row being ow pixels of four bytes.
        ConvertColors(color, SourceColor::FromIcc(std::vector<uint8_t>(bytes, bytes + iccSize)),
                      gray, PixelLayout::Rgba, pixels, size_t(ow) * BytesPerQuadPixel,
                      PixelLayout::Rgba, pixels, size_t(ow) * BytesPerQuadPixel, int(ow), int(oh));
    }
    // Each pixel is A, B, G, R from the high byte down; libtiff premultiplies straight alpha
    // too, so every picture with alpha arrives premultiplied (and opaque ones have 255).
    Bitmap bmp(static_cast<int>(ow), static_cast<int>(oh));
    // In B, G, R order to match rgb and the order dst is written in.
    const unsigned back[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
    for (uint32_t y = 0; y < oh; ++y) {
        const uint32_t* src = raster.get() + size_t(y) * ow;
        uint8_t* dst = bmp.ScanLine(int(y));
        // Only the first three bytes of each destination pixel are written.
        for (uint32_t x = 0; x < ow; ++x, dst += BytesPerPixel) {
            const uint32_t p = src[x];
            const unsigned a = TIFFGetA(p);
            const unsigned rgb[3] = {TIFFGetB(p), TIFFGetG(p), TIFFGetR(p)};
            for (int c = 0; c < 3; ++c) {
                // Premultiplied over: with a = 128, channel 64 and background 255, (255 * 127 +
                // 127) / 255 = 127, giving 191; the clamp guards channels above a.
                unsigned v = rgb[c] + (back[c] * (255 - a) + 127) / 255;
                dst[c] = uint8_t(v > 255 ? 255 : v);
            }
        }
    }
    return bmp;
}

Bitmap LoadTiff(const std::string& path, TColor background) {
    return LoadTiffProfiled(path, background, ColorOptions{});
}

Bitmap LoadTiffProfiled(const std::string& path, TColor background, const ColorOptions& color) {
    // The bytes live until the lambda, which captures them by reference, has returned.
    std::vector<uint8_t> bytes = codec::ReadPictureFile(path);
    return codec::WithFileName(
        path, [&] { return DecodeTiffProfiled(bytes.data(), bytes.size(), background, color); });
}

} // namespace gfx
