#pragma once
// Picture file decoders and encoders. Decoders throw std::runtime_error (PictureTooLarge for
// pictures beyond MaxPicturePixels, refused before allocating) on any unreadable, truncated or
// corrupt file; they never crash or loop on hostile input.

#include "gfx/Bitmap.h"
#include "gfx/Exif.h"

#include <functional>
#include <string>

namespace gfx {

enum class PictureFormat { Jpeg, Bmp, Gif, Ico, Png, Webp, Heif, Tiff };

// The extensions a picture file is read by, each with its format. The folder masks and the
// loader both read this table, so a folder never lists a file the loader would refuse.
struct PictureExtension {
    const char* Extension; // lower case, with its dot
    PictureFormat Format;
    // One of the formats phones and cameras write, read only when the settings ask for them.
    bool MoreFormats;
    // Picture folders list files with this extension, in the table's order; the others are
    // read only when a list names them.
    bool InFolders;
};
inline constexpr PictureExtension PictureExtensions[] = {
    {".jpg", PictureFormat::Jpeg, false, true}, {".jpeg", PictureFormat::Jpeg, false, false},
    {".gif", PictureFormat::Gif, false, true},  {".bmp", PictureFormat::Bmp, false, true},
    {".ico", PictureFormat::Ico, false, false}, {".png", PictureFormat::Png, true, true},
    {".webp", PictureFormat::Webp, true, true}, {".heic", PictureFormat::Heif, true, true},
    {".heif", PictureFormat::Heif, true, true}, {".tif", PictureFormat::Tiff, true, true},
    {".tiff", PictureFormat::Tiff, true, true},
};

struct ColorOptions;

// Full size, JDCT_ISLOW, fancy upsampling, straight to B,G,R.
Bitmap LoadJpeg(const std::string& path);
struct JpegDecodeOptions {
    // Turn the picture upright by its EXIF orientation.
    bool Orient = false;
    // With both set: the picture is about to be fitted into this box (upright sides) with an
    // area-average filter, so a much larger one may be decoded at a reduced scale that still
    // covers the fitted size.
    int BoxWidth = 0, BoxHeight = 0;
    // Colours converted by the file's profile; null keeps them as decoded.
    const ColorOptions* Color = nullptr;
    // Asked once the upright full size is known: whether the picture will be fitted at once,
    // and to what size. Then a large upright picture is fitted as it is decoded, with the
    // pixels DrawScaled would give from the decoded whole, and never held whole in memory.
    std::function<bool(int fullWidth, int fullHeight, int& width, int& height)> FitTo = {};
};
struct JpegDecoded {
    Bitmap Picture;
    // The upright size at full scale, whatever scale Picture was decoded at.
    int FullWidth = 0, FullHeight = 0;
    ExifInfo Exif; // read only with Orient
    // Picture has the size FitTo asked for already.
    bool Fitted = false;
};
JpegDecoded LoadJpegEx(const std::string& path, const JpegDecodeOptions& options);
// LoadJpeg into an existing bitmap, which keeps its content when the file cannot be decoded.
void LoadJpegBitmap(const std::string& FileName, Bitmap& Bitmap);
// First image only, at the logical screen's size (a degenerate screen falls back to the
// frame's extent). The image is opaque: a transparent index keeps its palette colour; only the
// parts of the screen outside the image are background.
Bitmap LoadGif(const std::string& path, TColor background);
// 1, 4, 8, 16, 24, 32 bits, RLE4, RLE8, top-down, bit fields, OS/2 headers.
Bitmap LoadBmp(const std::string& path);
// The best entry (largest, then deepest), its AND mask and alpha composed over background.
Bitmap LoadIco(const std::string& path, TColor background);

void SavePng(const Bitmap& bmp, const std::string& path);
// 24-bit, bottom-up, uncompressed.
void SaveBmp(const Bitmap& bmp, const std::string& path);

} // namespace gfx
