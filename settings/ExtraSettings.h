#pragma once
// Settings beyond the builder's own keys, in a section of their own ("Extra") so they never
// collide with its keys. The settings dialog does not know them and saving leaves them as
// they are; a user edits them in the file. Each behaviour that would change what an
// existing saver shows is off unless its key turns it on.

#include <iosfwd>
#include <string>
#include <vector>

namespace platform {
class TIniFile;
}

namespace settings {

struct TExtraSetting {
    // Photos turned upright by their EXIF orientation (on: phones store portraits on their side).
    bool AutoOrient = true;
    // Shuffled order shows every picture once per round before any comes again.
    bool ShuffleRounds = false;
    // JPEGs much larger than the screen decode at a reduced scale (slightly different pixels).
    bool FastJpegDecode = false;
    // The next picture is prepared on a worker thread while the current one stands.
    bool Prefetch = false;
    // PNG, WebP, HEIC/HEIF and TIFF pictures are shown, and listed from picture folders.
    bool MoreFormats = false;
    // The bars beside a picture show it blurred and darkened instead of the backdrop.
    bool BlurredBars = false;
    // Captions show the date a photo was taken after its file name.
    bool CaptionDate = false;
    // With several monitors, one show spans them all instead of a show on each.
    bool SpanMonitors = false;
    // A standing picture slowly zooms and drifts toward a corner until the next transition.
    bool PanZoom = false;
    // A folder entry of the music list stands for the sound files in it (off: the entry goes
    // to the player as it is, which cannot play a folder, so the music stops there).
    bool MusicFolders = false;
    // Picture folders, and music folders with MusicFolders, take their subfolders too.
    bool IncludeSubfolders = false;
    // Photos with a colour profile (wide-gamut cameras and phones) are converted from its
    // colours to the screen's; those without one, or in sRGB, stay exactly as decoded.
    bool ColorManagement = true;
    // On a landscape screen, a portrait photo followed by another portrait is shown beside it,
    // the two as one picture, instead of alone between wide empty bars.
    bool PairPortraits = false;
};

extern TExtraSetting ExtraSetting;

extern const char* const ExtraSection;

struct TExtraField {
    const char* Name;
    bool TExtraSetting::*Field;
    bool Default;
};
const std::vector<TExtraField>& ExtraFields();

// The file masks a picture folder is searched with.
std::vector<std::string> PictureFolderMasks();

// From the settings file; a missing or unparsable key takes its default.
void LoadExtraSettings();
// Every key as "Extra.Name=Value" (0/1), in table order.
void DumpExtraSettings(std::ostream& out);

// What a new user would want: the [Extra] keys a newly made saver's settings file gets
// (upright photos, shuffle in rounds, no waiting, every common format, blurred bars, music
// and pictures from folders and their subfolders, portraits in pairs), written
// into the given settings file. Throws as the file's writes do.
void WriteNewSaverExtras(platform::TIniFile& ini);

} // namespace settings
