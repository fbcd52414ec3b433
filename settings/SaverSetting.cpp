/*
 * Holds the global settings record, the paths derived from the program file and the shared
 * settings file, and loads and saves the record through one field table. Each row ties a
 * TSaverSetting member pointer to its section, key, default and its ranks in the load and save
 * orders. Rows without a section are the lists and the transition set, which take no key.
 * InitSettingsPaths must run first: it empties the media lists, sets SettingsFileName and
 * DataFolder and opens SettingsIni. LoadSettings then reads the transitions, the keyed rows in
 * load order and finally the extra settings.
 */
#include "settings/SaverSetting.h"

#include "base/Trace.h"
#include "settings/ExtraSettings.h"

#include "platform/DataFolder.h"
#include "platform/IniFile.h"
#include "platform/ProgramPath.h"
#include "platform/Registry.h"
#include "platform/StrToInt.h"
#include "platform/TextDecode.h"

#include <algorithm>
#include <ostream>

namespace settings {

TSaverSetting SaverSetting;
std::string ProgramDir;
std::string SaverBaseName;
std::string SettingsFileName;
std::string DataFolder;
// Opened by InitPathsFor, or on first use by Ini(). The media-list loader reads its sections
// through this same object.
std::unique_ptr<platform::TIniFile> SettingsIni;
// A reusable list that section reads and the short-name lookup overwrite. Its contents hold only
// until the next such call.
std::shared_ptr<TStringList> ScratchList;
// Copied from MediaPlayerMp3 at the end of each LoadSettings.
bool UseMediaPlayerForMp3 = false;

namespace {

using T = TSaverSetting;

constexpr const char* Set = "Set";
constexpr const char* Caption = "Caption";

// Bools and integers share DefaultNumber, so a bool default of false or true is stored as 0 or 1.
TSettingField Key(const char* name, TFieldRef field, const char* section, int loadNo, int saveNo,
                  int32_t def) {
    return {name, field, section, loadNo, saveNo, def, ""};
}
// The only helper that takes a string member pointer; its default goes to DefaultText.
TSettingField Text(const char* name, std::string T::*field, const char* section, int loadNo,
                   int saveNo, const char* def) {
    return {name, field, section, loadNo, saveNo, 0, def};
}
// A null Section and both ranks 0 keep this row out of both orders, so only DumpSettings sees it.
TSettingField NotAKey(const char* name, TFieldRef field) {
    return {name, field, nullptr, 0, 0, 0, ""};
}

// Record order. LoadNo and SaveNo give the two orders in which the file is read and written.
const std::vector<TSettingField> Fields = {
    NotAKey("PictureList", &T::PictureList),
    Key("StetchImage", &T::StetchImage, Set, 1, 1, false),
    Key("RandomImage", &T::RandomImage, Set, 2, 2, true),
    Key("AllowReverseTransition", &T::AllowReverseTransition, Set, 3, 3, false),
    Key("ClearOldImage", &T::ClearOldImage, Set, 4, 4, false),
    Key("ImageInterval", &T::ImageInterval, Set, 8, 8, 3),
    Key("BackgroundColor", &T::BackgroundColor, Set, 9, 9, 0),
    Text("PicturePath", &T::PicturePath, Set, 11, 11, ""),
    NotAKey("MusicList", &T::MusicList),
    Key("PlayMusic", &T::PlayMusic, Set, 5, 5, true),
    Key("RandomMusic", &T::RandomMusic, Set, 6, 6, false),
    Key("LoopMusic", &T::LoopMusic, Set, 7, 7, true),
    Text("MusicPath", &T::MusicPath, Set, 12, 12, ""),
    Key("EffectSpeed", &T::EffectSpeed, Set, 10, 10, 3),
    NotAKey("Transitions", &T::Transitions),
    Key("ForceHide", &T::ForceHide, Caption, 17, 13, false),
    Key("Position", &T::Position, Caption, 16, 14, 0),
    Key("X", &T::X, Caption, 18, 15, 10),
    Key("Y", &T::Y, Caption, 19, 16, 10),
    Key("IncludeFilename", &T::IncludeFilename, Caption, 20, 17, true),
    Key("Filepath", &T::Filepath, Caption, 21, 18, false),
    Key("FileExt", &T::FileExt, Caption, 22, 19, false),
    Key("IncludeAdditionalText", &T::IncludeAdditionalText, Caption, 23, 20, true),
    Text("AddtionalText", &T::AddtionalText, Caption, 24, 21, ""),
    Text("FontName", &T::FontName, Caption, 25, 22, "MS Sans Serif"),
    Key("FontSize", &T::FontSize, Caption, 26, 23, 9),
    Key("FontColor", &T::FontColor, Caption, 27, 24, 16777215),
    Key("FontBold", &T::FontBold, Caption, 28, 25, false),
    Key("FontItalic", &T::FontItalic, Caption, 29, 26, false),
    Key("FontUnderline", &T::FontUnderline, Caption, 30, 27, false),
    Key("FontStrikeout", &T::FontStrikeout, Caption, 31, 28, false),
    Key("MouseMove", &T::MouseMove, Set, 32, 29, false),
    Key("MousePress", &T::MousePress, Set, 33, 30, true),
    Key("KeyboardPress", &T::KeyboardPress, Set, 34, 31, true),
    Key("ShowCursor", &T::ShowCursor, Set, 35, 32, false),
    Key("OnlyEscKeyExit", &T::OnlyEscKeyExit, Set, 36, 33, false),
    NotAKey("FlashList", &T::FlashList),
    Key("FlashRandom", &T::FlashRandom, Set, 37, 34, false),
    Key("FlashSize", &T::FlashSize, Set, 39, 36, 0),
    Key("FlashQuality", &T::FlashQuality, Set, 40, 37, 1),
    Key("FlashColor", &T::FlashColor, Set, 41, 38, 0),
    Key("FlashMute", &T::FlashMute, Set, 38, 35, false),
    Key("FlashStopTime", &T::FlashStopTime, Set, 42, 39, 10),
    Key("FlashDownloadTime", &T::FlashDownloadTime, Set, 43, 40, 20),
    Key("FlashPreview", &T::FlashPreview, Set, 44, 47, true),
    NotAKey("VideoList", &T::VideoList),
    Key("VideoRandom", &T::VideoRandom, Set, 45, 41, false),
    Key("VideoSize", &T::VideoSize, Set, 47, 43, 0),
    Key("VideoMute", &T::VideoMute, Set, 46, 42, false),
    Key("VideoDownloadTime", &T::VideoDownloadTime, Set, 48, 44, 20),
    Key("VideoShowStatus", &T::VideoShowStatus, Set, 49, 45, true),
    Key("VideoPreview", &T::VideoPreview, Set, 50, 46, false),
    NotAKey("WebList", &T::WebList),
    Key("WebRandom", &T::WebRandom, Set, 51, 48, true),
    Key("WebImage", &T::WebImage, Set, 52, 49, true),
    Key("WebSound", &T::WebSound, Set, 53, 50, true),
    Key("WebVideo", &T::WebVideo, Set, 54, 51, true),
    Key("WebScript", &T::WebScript, Set, 55, 52, true),
    Key("WebActiveX", &T::WebActiveX, Set, 56, 53, true),
    Key("WebOffline", &T::WebOffline, Set, 57, 54, false),
    Key("WebHideScrollBar", &T::WebHideScrollBar, Set, 58, 55, true),
    Key("WebFlatBorder", &T::WebFlatBorder, Set, 59, 56, true),
    Key("WebStopPopup", &T::WebStopPopup, Set, 60, 57, true),
    Key("WebInterval", &T::WebInterval, Set, 61, 58, 10),
    Key("WebShowStatus", &T::WebShowStatus, Set, 62, 59, true),
    Text("ScrName", &T::ScrName, Set, 63, 61, "Screensaver Setting"),
    Key("RandomPosition", &T::RandomPosition, Set, 64, 60, false),
    Text("BuildName", &T::BuildName, Set, 65, 62, ""),
    Text("BuildAuthor", &T::BuildAuthor, Set, 66, 63, ""),
    Text("BuildWebsite", &T::BuildWebsite, Set, 67, 64, ""),
    Text("BuildEmail", &T::BuildEmail, Set, 68, 65, ""),
    Text("IconFile", &T::IconFile, Set, 69, 66, ""),
    Key("ImageEncrypt", &T::ImageEncrypt, Set, 70, 67, false),
    Key("Hide2SkivoText", &T::Hide2SkivoText, Set, 71, 68, false),
    Key("Build_NotCreateIcons", &T::Build_NotCreateIcons, Set, 72, 69, false),
    Key("Build_DisableSetupPrompt", &T::Build_DisableSetupPrompt, Set, 73, 70, false),
    Key("Build_AddPassword", &T::Build_AddPassword, Set, 74, 71, false),
    Key("NoUserSetting", &T::NoUserSetting, Set, 75, 72, false),
    NotAKey("TempImageFile", &T::TempImageFile),
    Key("Back_Mode_UseColor", &T::Back_Mode_UseColor, Set, 76, 73, true),
    Key("Back_Image_UseTiled", &T::Back_Image_UseTiled, Set, 77, 74, true),
    Text("Back_Image_Filename", &T::Back_Image_Filename, Set, 78, 75, ""),
    // The default is made from DataFolder when the key is read.
    Text("Back_Image_Path", &T::Back_Image_Path, Set, 79, 76, ""),
    Text("Author", &T::Author, Set, 13, 0, ""),
    Text("Website", &T::Website, Set, 14, 0, ""),
    Text("ScrEmail", &T::ScrEmail, Set, 15, 0, ""),
    Key("MediaPlayerMp3", &T::MediaPlayerMp3, Set, 80, 77, false),
};

// Keeps the rows whose rank is above 0, then sorts them by that rank. Author, Website and ScrEmail
// have SaveNo 0, so they are read (13th to 15th) but never written.
std::vector<const TSettingField*> OrderBy(int TSettingField::*rank) {
    std::vector<const TSettingField*> order;
    for (const TSettingField& f : Fields)
        if (f.*rank > 0)
            order.push_back(&f);
    std::sort(order.begin(), order.end(), [rank](const TSettingField* a, const TSettingField* b) {
        return a->*rank < b->*rank;
    });
    return order;
}

// Opens SettingsFileName lazily when nothing has opened the file yet.
platform::TIniFile& Ini() {
    if (!SettingsIni)
        SettingsIni = std::make_unique<platform::TIniFile>(SettingsFileName);
    return *SettingsIni;
}

// Transitions 1 to 127 start enabled, except 119 to 122; bit 0 keeps whatever it held. A key that
// reads false disables transition key/3 when the key parses as an integer; a missing value also
// reads false. So "30"=0 clears bit 10, and "31" or "32" would clear the same bit. A key reading
// true changes nothing, so the file can only take transitions away.
void LoadTransitions() {
    TTransitionSet& set = SaverSetting.Transitions;
    for (int e = 1; e <= 127; ++e)
        set.set(size_t(e));
    for (int e = 119; e <= 122; ++e)
        set.reset(size_t(e));
    // Fills ScratchList with the section's key names; the caller must have created ScratchList.
    Ini().ReadSection("Transitions", *ScratchList);
    for (const std::string& name : *ScratchList) {
        if (Ini().ReadBool("Transitions", name, false))
            continue;
        int32_t n;
        if (!platform::TryProfileStrToInt(name, n))
            continue;
        int32_t e = n / 3;
        if (e >= 0 && e <= 127)
            set.reset(size_t(e));
    }
}

} // namespace

const std::vector<TSettingField>& SettingFields() {
    return Fields;
}

std::vector<const TSettingField*> LoadOrder() {
    return OrderBy(&TSettingField::LoadNo);
}

std::vector<const TSettingField*> SaveOrder() {
    return OrderBy(&TSettingField::SaveNo);
}

// A base name without "~" is returned as it is. Otherwise the name becomes the first file, in
// directory order, whose name starts with the text before "~" and ends in ".002", minus its
// extension. "ABCDEF~1" with "ABCDEFGH.002" present gives "ABCDEFGH". With no match the name stays
// unchanged.
std::string LookUpShortName(const std::string& programDir, const std::string& baseName) {
    size_t tilde = baseName.find('~');
    if (tilde == std::string::npos)
        return baseName;
    if (!ScratchList)
        ScratchList = ResetList(nullptr);
    ListFilesByMask(programDir, baseName.substr(0, tilde) + "*.002", *ScratchList, false);
    return ScratchList->empty() ? baseName : ScratchList->front();
}

// Tries the saver's own key, then the shared one. The first key that opens decides, even when its
// value is empty, in which case the result is "/". When neither key opens, the result is empty.
std::string DataFolderFromRegistry(const std::string& baseName) {
    platform::TRegistry reg;
    for (const std::string& key :
         {"\\Software\\Tarnwick\\" + baseName, std::string("\\Software\\Tarnwick\\SkivoPro")}) {
        if (!reg.OpenKey(key))
            continue;
        // A default value that is missing, or is not text, counts as empty text.
        std::string value;
        if (!reg.ReadString("", value))
            value.clear();
        return value + "/";
    }
    return {};
}

namespace {

// reopen: the settings file is opened afresh even when one is open already.
void InitPathsFor(const std::string& programFile, bool reopen) {
    // Each list is emptied in place, so a second init for another program file starts from empty
    // lists, and every holder of the same list sees it emptied.
    ScratchList = ResetList(ScratchList);
    SaverSetting.PictureList = ResetList(SaverSetting.PictureList);
    SaverSetting.MusicList = ResetList(SaverSetting.MusicList);
    SaverSetting.FlashList = ResetList(SaverSetting.FlashList);
    SaverSetting.VideoList = ResetList(SaverSetting.VideoList);
    SaverSetting.WebList = ResetList(SaverSetting.WebList);

    // The system's own path: only "/" separates here, whatever the folder names hold.
    ProgramDir = programFile.substr(0, programFile.rfind('/') + 1);
    // For "/x/Demo.scr", ProgramDir is "/x/" and the base name is "Demo", so the settings file
    // becomes "/x/Demo.002".
    SaverBaseName = LookUpShortName(ProgramDir, FileNameNoExt(programFile));
    SettingsFileName = ProgramDir + SaverBaseName + ".002";

    // A registry value replaces DataFolder; otherwise the earlier value stays.
    std::string fromRegistry = DataFolderFromRegistry(SaverBaseName);
    if (!fromRegistry.empty())
        DataFolder = fromRegistry;
    // Fewer than three characters counts as unset. An empty folder, or the "/" that an empty
    // registry value gives, falls back to the platform default.
    if (DataFolder.size() < 3)
        DataFolder = platform::DefaultDataFolder();

    SaverSetting.TempImageFile = ProgramDir + "tempimagefile";
    // Without reopen, a file that is already open is kept, even one opened under another name.
    if (!SettingsIni || reopen)
        SettingsIni = std::make_unique<platform::TIniFile>(SettingsFileName);
}

} // namespace

// Uses the running program and keeps any settings file already open.
void InitSettingsPaths() {
    InitPathsFor(platform::ProgramFileName(), false);
}

// Always opens the settings file of the program file given, replacing any open one.
void InitSettingsPaths(const std::string& programFile) {
    InitPathsFor(programFile, true);
}

// Creates ScratchList when InitSettingsPaths has not run, because LoadTransitions reads into it.
void LoadSettings() {
    if (!ScratchList)
        ScratchList = ResetList(nullptr);
    LoadTransitions();
    platform::TIniFile& ini = Ini();
    TSaverSetting& s = SaverSetting;
    // Only rows with a LoadNo arrive here, so no list or transition-set member reaches the type
    // branches below.
    for (const TSettingField* f : LoadOrder()) {
        std::visit(
            [&](auto member) {
                using M = std::remove_reference_t<decltype(s.*member)>;
                if constexpr (std::is_same_v<M, bool>) {
                    s.*member = ini.ReadBool(f->Section, f->Name, f->DefaultNumber != 0);
                } else if constexpr (std::is_same_v<M, int32_t>) {
                    s.*member = ini.ReadInteger(f->Section, f->Name, f->DefaultNumber);
                } else if constexpr (std::is_same_v<M, uint8_t>) {
                    // Byte fields keep only 1 to 5; any other value, such as 7 or -1, is stored as
                    // 0.
                    int32_t v = ini.ReadInteger(f->Section, f->Name, f->DefaultNumber);
                    s.*member = uint8_t(v >= 1 && v <= 5 ? v : 0);
                } else if constexpr (std::is_same_v<M, std::string>) {
                    std::string def = f->DefaultText;
                    // This default depends on DataFolder, so it is built at read time: "/data/"
                    // gives "/data/background/".
                    if (member == &T::Back_Image_Path)
                        def = DataFolder + "background/";
                    s.*member = platform::DecodeText(ini.ReadString(f->Section, f->Name, def));
                }
            },
            f->Field);
    }
    // Read after the loop, so it follows the value just loaded.
    UseMediaPlayerForMp3 = s.MediaPlayerMp3;
    // Runs last and opens the file by its name rather than through SettingsIni.
    LoadExtraSettings();
}

void SaveSettings() {
    platform::TIniFile& ini = Ini();
    try {
        // One replacement of the file for the whole save: the dialog's OK does not wait for
        // 77 of them, and a save is never half done.
        ini.BeginUpdate();
        const TSaverSetting& s = SaverSetting;
        // Only rows with a SaveNo are written, so the lists and the transition set are not written
        // here.
        for (const TSettingField* f : SaveOrder()) {
            std::visit(
                [&](auto member) {
                    using M = std::remove_cv_t<std::remove_reference_t<decltype(s.*member)>>;
                    if constexpr (std::is_same_v<M, bool>)
                        ini.WriteBool(f->Section, f->Name, s.*member);
                    else if constexpr (std::is_same_v<M, int32_t> || std::is_same_v<M, uint8_t>)
                        ini.WriteInteger(f->Section, f->Name, int32_t(s.*member));
                    else if constexpr (std::is_same_v<M, std::string>)
                        ini.WriteString(f->Section, f->Name, s.*member);
                },
                f->Field);
        }
        ini.EndUpdate();
    } catch (...) {
        // Any exception from the batch, including one thrown by BeginUpdate, is traced and the
        // pending changes are cancelled.
        base::TraceSwallowed("settings save to " + SettingsFileName);
        // A failed save is abandoned without a word; the file stays as it was.
        ini.CancelUpdate();
    }
}

// Writes the four paths, then every row in record order, keyless rows included. Bools print as 0
// or 1. The transition set prints as the comma-separated numbers of its set bits, for example
// "1,2,3".
void DumpSettings(std::ostream& out) {
    out << "ProgramDir=" << ProgramDir << "\n"
        << "SaverBaseName=" << SaverBaseName << "\n"
        << "SettingsFileName=" << SettingsFileName << "\n"
        << "DataFolder=" << DataFolder << "\n";
    const TSaverSetting& s = SaverSetting;
    for (const TSettingField& f : Fields) {
        std::visit(
            [&](auto member) {
                using M = std::remove_cv_t<std::remove_reference_t<decltype(s.*member)>>;
                if constexpr (std::is_same_v<M, bool>) {
                    out << f.Name << "=" << (s.*member ? 1 : 0) << "\n";
                } else if constexpr (std::is_same_v<M, int32_t> || std::is_same_v<M, uint8_t>) {
                    out << f.Name << "=" << int32_t(s.*member) << "\n";
                } else if constexpr (std::is_same_v<M, std::string>) {
                    out << f.Name << "=" << s.*member << "\n";
                } else if constexpr (std::is_same_v<M, TTransitionSet>) {
                    out << f.Name << "=";
                    const char* sep = "";
                    for (size_t e = 0; e < s.Transitions.size(); ++e) {
                        if (s.Transitions.test(e)) {
                            out << sep << e;
                            sep = ",";
                        }
                    }
                    out << "\n";
                } else {
                    const std::shared_ptr<TStringList>& list = s.*member;
                    // A null list prints a count of 0 and no entries.
                    size_t count = list ? list->size() : 0;
                    out << f.Name << ".Count=" << count << "\n";
                    // Entries are numbered from 0, as in "PictureList[0]=...".
                    for (size_t i = 0; i < count; ++i)
                        out << f.Name << "[" << i << "]=" << (*list)[i] << "\n";
                }
            },
            f.Field);
    }
}

} // namespace settings
