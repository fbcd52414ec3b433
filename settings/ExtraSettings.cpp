/*
 * Keeps the one global TExtraSetting record and a table that ties each of its bool members to its
 * key name and default, so loading, writing and dumping all walk the same rows in the same order.
 * Each key's default is read from a default-constructed record, so changing a member initializer
 * changes that key's default too. LoadExtraSettings reads only once SettingsFileName is set, so it
 * must run after the settings paths are found.
 */
#include "settings/ExtraSettings.h"

#include "gfx/Codecs.h"
#include "platform/IniFile.h"
#include "settings/SaverSetting.h"

#include <ostream>

namespace settings {

TExtraSetting ExtraSetting;

const char* const ExtraSection = "Extra";

// Built once, on the first call. The member pointers let each caller read or write any field
// through its row without naming the field.
const std::vector<TExtraField>& ExtraFields() {
    static const TExtraSetting defaults;
    static const std::vector<TExtraField> fields = {
        {"AutoOrient", &TExtraSetting::AutoOrient, defaults.AutoOrient},
        {"ShuffleRounds", &TExtraSetting::ShuffleRounds, defaults.ShuffleRounds},
        {"FastJpegDecode", &TExtraSetting::FastJpegDecode, defaults.FastJpegDecode},
        {"Prefetch", &TExtraSetting::Prefetch, defaults.Prefetch},
        {"MoreFormats", &TExtraSetting::MoreFormats, defaults.MoreFormats},
        {"BlurredBars", &TExtraSetting::BlurredBars, defaults.BlurredBars},
        {"CaptionDate", &TExtraSetting::CaptionDate, defaults.CaptionDate},
        {"SpanMonitors", &TExtraSetting::SpanMonitors, defaults.SpanMonitors},
        {"PanZoom", &TExtraSetting::PanZoom, defaults.PanZoom},
        {"MusicFolders", &TExtraSetting::MusicFolders, defaults.MusicFolders},
        {"IncludeSubfolders", &TExtraSetting::IncludeSubfolders, defaults.IncludeSubfolders},
        {"ColorManagement", &TExtraSetting::ColorManagement, defaults.ColorManagement},
        {"PairPortraits", &TExtraSetting::PairPortraits, defaults.PairPortraits},
    };
    return fields;
}

// A row gives a mask only when it is listed for folders, and only while MoreFormats is on if it is
// one of the extra formats. An Extension of ".png" gives "*.png". The masks come in the order of
// gfx::PictureExtensions.
std::vector<std::string> PictureFolderMasks() {
    std::vector<std::string> masks;
    for (const gfx::PictureExtension& row : gfx::PictureExtensions)
        if (row.InFolders && (!row.MoreFormats || ExtraSetting.MoreFormats))
            masks.push_back(std::string("*") + row.Extension);
    return masks;
}

void LoadExtraSettings() {
    // With no settings file name yet, the record keeps whatever it already holds.
    if (SettingsFileName.empty())
        return;
    platform::TIniFile ini(SettingsFileName);
    for (const TExtraField& f : ExtraFields())
        ExtraSetting.*f.Field = ini.ReadBool(ExtraSection, f.Name, f.Default);
}

// Starts from the record's defaults, where AutoOrient and ColorManagement are on, and turns on
// eight more. It then writes every key, so the new file states each value rather than leaning on
// defaults.
void WriteNewSaverExtras(platform::TIniFile& ini) {
    TExtraSetting wanted;
    wanted.ShuffleRounds = true;
    wanted.FastJpegDecode = true;
    wanted.Prefetch = true;
    wanted.MoreFormats = true;
    wanted.BlurredBars = true;
    wanted.MusicFolders = true;
    wanted.IncludeSubfolders = true;
    wanted.PairPortraits = true;
    for (const TExtraField& f : ExtraFields())
        ini.WriteBool(ExtraSection, f.Name, wanted.*f.Field);
}

// Reads the live record, not the file, so it shows what the last load produced.
void DumpExtraSettings(std::ostream& out) {
    for (const TExtraField& f : ExtraFields())
        out << ExtraSection << "." << f.Name << "=" << (ExtraSetting.*f.Field ? 1 : 0) << "\n";
}

} // namespace settings
