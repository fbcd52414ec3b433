#pragma once
// The date a photo was taken, for its caption: EXIF DateTimeOriginal in the user's date
// format.

#include <string>

namespace show {

// "YYYY:MM:DD HH:MM:SS" as EXIF stores it, as a date in the format of the locale named by
// the environment (LC_ALL, LC_TIME, LANG); without one (or in the plain C locale) as
// YYYY-MM-DD. Empty for anything that is not a real date.
std::string FormatExifDate(const std::string& exifDate);

// The formatted date a JPEG file was taken, or empty.
std::string PictureDate(const std::string& fileName);

// The caption's date part: the date fileName was taken after the file-name part already in
// text, a blank between them; nothing when the file has no date.
void AppendPictureDate(std::string& text, const std::string& fileName);

} // namespace show
