#pragma once
// How the picture control decodes files beyond the plain full-size decoding: the choices of
// the settings file's [Extra] section that reach the control.

#include "gfx/Bitmap.h"

#include <cstdint>

#include <string>
#include <vector>

namespace pic {

struct TLoadOptions {
    // JPEG photos are turned upright by their EXIF orientation.
    bool AutoOrient = true;
    // A JPEG much larger than the control decodes at a reduced scale before it is fitted.
    bool FastJpegDecode = false;
    // PNG, WebP, HEIC/HEIF and TIFF files are read; otherwise their extensions are refused.
    bool MoreFormats = false;
    // Photos with a colour profile are converted from its colours to the screen's.
    bool ColorManagement = true;
    // The screen's ICC profile, as the desktop publishes it; empty for sRGB.
    std::vector<uint8_t> DisplayProfile = {};

    friend bool operator==(const TLoadOptions&, const TLoadOptions&) = default;
};

struct TDecodedPicture {
    gfx::Bitmap Picture;
    // The upright size at full scale when the decoder may have reduced it; else 0.
    int FullWidth = 0, FullHeight = 0;
    // Already fitted to the control (prepared ahead): the control shows it at this size.
    bool Fitted = false;
};

// Decodes a picture file by its extension as the control does, without the control, so a
// worker thread can do it too. boxW x boxH, when set, is the size it will be fitted into.
// Throws on any failure.
TDecodedPicture DecodePictureFile(const std::string& FileName, const TLoadOptions& options,
                                  gfx::TColor color, int boxW, int boxH);
// DecodePictureFile and FitDecodedPicture in one, the picture fitted into w x h as the control
// fits it, with the same pixels: a large JPEG is fitted while it is decoded, on both cores.
// Fitted is set and the full size left 0, as for a picture prepared ahead.
TDecodedPicture DecodeFittedPicture(const std::string& FileName, const TLoadOptions& options,
                                    gfx::TColor color, int w, int h, bool enlarge);
// Whether DecodePictureFile takes FileName's extension at all with these options.
bool DecodesExtension(const std::string& FileName, const TLoadOptions& options);

// The size fitting gives a pw x ph picture in a w x h control; false when fitting leaves it
// as it is.
bool FittedSize(int pw, int ph, int w, int h, bool enlarge, int& nw, int& nh);
// The picture fitted into w x h as the control fits it (measured by its full size when it
// was decoded smaller); unchanged when fitting leaves it as it is.
gfx::Bitmap FitDecodedPicture(const TDecodedPicture& picture, int w, int h, bool enlarge,
                              gfx::TColor color);

} // namespace pic
