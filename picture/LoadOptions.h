#pragma once
// How the picture control decodes files beyond the plain full-size decoding: the choices of
// the settings file's [Extra] section that reach the control.

namespace pic {

struct TLoadOptions {
    // JPEG photos are turned upright by their EXIF orientation.
    bool AutoOrient = true;
    // A JPEG much larger than the control decodes at a reduced scale before it is fitted.
    bool FastJpegDecode = false;
};

} // namespace pic
