#pragma once
// What a camera records in a JPEG's EXIF block that the show uses: how the picture has to be
// turned to stand upright, and when it was taken. Reading never fails: anything missing,
// malformed or out of range reads as "upright, no date".

#include "gfx/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace gfx {

struct ExifInfo {
    // 1..8 as the EXIF orientation tag counts them; 1 is upright.
    int Orientation = 1;
    // "YYYY:MM:DD HH:MM:SS" as stored, or empty.
    std::string DateTimeOriginal;
};

// The payload of an APP1 segment (it begins with "Exif" and two zero bytes).
ExifInfo ParseExif(const uint8_t* data, size_t size);

// The EXIF block of a JPEG file, read from the markers before its first scan only.
ExifInfo ReadJpegExif(const std::string& path);

// Orientations 5..8 swap width and height.
inline bool OrientationSwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// The picture turned and mirrored so that it stands upright; orientation 1 or an unknown
// value returns it unchanged.
Bitmap ApplyOrientation(Bitmap src, int orientation);

} // namespace gfx
