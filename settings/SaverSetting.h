#pragma once
// The settings record and the settings file beside the program (<base name>.002). The record
// is read once at start; only the settings dialog writes it back.

#include "settings/FileHelpers.h"

#include <bitset>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform {
class TIniFile;
}

namespace settings {

// Effect numbers 0..127 that the show may pick; bit n set when effect n is enabled.
using TTransitionSet = std::bitset<128>;

// Every field is named after the settings-file key that fills it. Starts zeroed: false, 0,
// empty, no lists.
struct TSaverSetting {
    std::shared_ptr<TStringList> PictureList;
    bool StetchImage = false, RandomImage = false, AllowReverseTransition = false,
         ClearOldImage = false;
    int32_t ImageInterval = 0, BackgroundColor = 0;
    std::string PicturePath;
    std::shared_ptr<TStringList> MusicList;
    bool PlayMusic = false, RandomMusic = false, LoopMusic = false;
    std::string MusicPath;
    int32_t EffectSpeed = 0;
    TTransitionSet Transitions;
    bool ForceHide = false;
    uint8_t Position = 0;
    int32_t X = 0, Y = 0;
    bool IncludeFilename = false, Filepath = false, FileExt = false, IncludeAdditionalText = false;
    std::string AddtionalText, FontName;
    int32_t FontSize = 0, FontColor = 0;
    bool FontBold = false, FontItalic = false, FontUnderline = false, FontStrikeout = false;
    bool MouseMove = false, MousePress = false, KeyboardPress = false, ShowCursor = false,
         OnlyEscKeyExit = false;
    std::shared_ptr<TStringList> FlashList;
    bool FlashRandom = false;
    int32_t FlashSize = 0, FlashQuality = 0, FlashColor = 0;
    bool FlashMute = false;
    int32_t FlashStopTime = 0, FlashDownloadTime = 0;
    bool FlashPreview = false;
    std::shared_ptr<TStringList> VideoList;
    bool VideoRandom = false;
    int32_t VideoSize = 0;
    bool VideoMute = false;
    int32_t VideoDownloadTime = 0;
    bool VideoShowStatus = false, VideoPreview = false;
    std::shared_ptr<TStringList> WebList;
    bool WebRandom = false, WebImage = false, WebSound = false, WebVideo = false, WebScript = false,
         WebActiveX = false, WebOffline = false, WebHideScrollBar = false, WebFlatBorder = false,
         WebStopPopup = false;
    int32_t WebInterval = 0;
    bool WebShowStatus = false;
    std::string ScrName;
    bool RandomPosition = false;
    std::string BuildName, BuildAuthor, BuildWebsite, BuildEmail, IconFile;
    bool ImageEncrypt = false, Hide2SkivoText = false, Build_NotCreateIcons = false,
         Build_DisableSetupPrompt = false, Build_AddPassword = false, NoUserSetting = false;
    // The stem of the scratch file for descrambled pictures; not in the settings file.
    std::string TempImageFile;
    bool Back_Mode_UseColor = false, Back_Image_UseTiled = false;
    std::string Back_Image_Filename, Back_Image_Path;
    std::string Author, Website, ScrEmail;
    bool MediaPlayerMp3 = false;
};

extern TSaverSetting SaverSetting;

// Set by InitSettingsPaths. Folders end in "/".
extern std::string ProgramDir;
extern std::string SaverBaseName;
extern std::string SettingsFileName;
extern std::string DataFolder;
extern std::unique_ptr<platform::TIniFile> SettingsIni;
// Reused for section key lists and file searches.
extern std::shared_ptr<TStringList> ScratchList;

// Whether MP3 files go to the media player instead of the MPEG player; follows the setting
// MediaPlayerMp3.
extern bool UseMediaPlayerForMp3;

// The program's folder and name, the settings file (short 8.3 names looked up), the data
// folder and the scratch file; makes the lists. Opening the settings file does not touch it.
void InitSettingsPaths();
// The same for the saver programFile names (another saver than this process, which then
// opens that saver's settings file in place of any open one).
void InitSettingsPaths(const std::string& programFile);
// The settings file into SaverSetting; every key missing or not parsing takes its default.
void LoadSettings();
// SaverSetting back into the settings file; never fails outward. A write that fails stops
// the save and leaves the file as it was.
void SaveSettings();

// Parts of InitSettingsPaths, open for tests.
//
// A base name holding "~" is a short alias: the first settings file in programDir whose name
// starts with the text before the "~" names the saver. Else baseName itself.
std::string LookUpShortName(const std::string& programDir, const std::string& baseName);
// From the registry: the default value of \Software\Tarnwick\<baseName>, else of
// \Software\Tarnwick\SkivoPro, with "/" appended; empty when neither key exists.
std::string DataFolderFromRegistry(const std::string& baseName);

// The record described field by field, in record order: what loading, saving and printing
// the settings are driven by.
using TFieldRef =
    std::variant<bool TSaverSetting::*, int32_t TSaverSetting::*, uint8_t TSaverSetting::*,
                 std::string TSaverSetting::*, std::shared_ptr<TStringList> TSaverSetting::*,
                 TTransitionSet TSaverSetting::*>;

struct TSettingField {
    const char* Name;
    TFieldRef Field;
    const char* Section;     // null: not a key of the settings file
    int LoadNo;              // place in the load order, 1..80; 0: not loaded as a key
    int SaveNo;              // place in the save order, 1..77; 0: never written
    int32_t DefaultNumber;   // Booleans 0/1, Integers
    const char* DefaultText; // Strings
};

const std::vector<TSettingField>& SettingFields();
// The fields in load or in save order.
std::vector<const TSettingField*> LoadOrder();
std::vector<const TSettingField*> SaveOrder();

// The paths, then every field of the record in record order, one "Name=Value" per line.
void DumpSettings(std::ostream& out);

} // namespace settings
