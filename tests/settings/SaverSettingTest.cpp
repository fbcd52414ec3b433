/*
 * Tests that LoadSettings turns a settings file, or no file, into the SaverSetting record, that
 * SaveSettings writes it back, and the helpers that find the file and the data folder. Each test
 * writes a file through the fixture, loads it, and compares Record() or Field() text against
 * DefaultRecord, which EnabledList fills with the default transitions. Save tests read key names
 * back in file order through KeysOf on the open SettingsIni. SaverSetting is a global that the
 * tests reset by hand.
 */
#include "settings/SaverSetting.h"

#include "platform/DataFolder.h"

#include "support/ScopedEnv.h"
#include "support/SettingsFixture.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/stat.h>

namespace {

using namespace settings;
using testsupport::ScopedEnv;

// Joins the numbers from to to with commas, skipping 119 to 122 and any listed in without: (1, 5,
// {3}) gives "1,2,4,5". Every expected transition list comes from here, so effects 119 to 122
// never appear in one.
std::string EnabledList(int from, int to, std::initializer_list<int> without = {}) {
    std::string out;
    for (int e = from; e <= to; ++e) {
        if ((e >= 119 && e <= 122) || std::find(without.begin(), without.end(), e) != without.end())
            continue;
        out += (out.empty() ? "" : ",") + std::to_string(e);
    }
    return out;
}

// TempImageFile and Back_Image_Path are the only values built from folders, so the folders come in
// as arguments. Everything else is the record that a load with no file gives.
std::string DefaultRecord(const std::string& programDir, const std::string& dataFolder) {
    return "PictureList.Count=0\nStetchImage=0\nRandomImage=1\nAllowReverseTransition=0\n"
           "ClearOldImage=0\nImageInterval=3\nBackgroundColor=0\nPicturePath=\n"
           "MusicList.Count=0\nPlayMusic=1\nRandomMusic=0\nLoopMusic=1\nMusicPath=\n"
           "EffectSpeed=3\nTransitions=" +
           EnabledList(1, 127) +
           "\nForceHide=0\nPosition=0\nX=10\nY=10\nIncludeFilename=1\nFilepath=0\nFileExt=0\n"
           "IncludeAdditionalText=1\nAddtionalText=\nFontName=MS Sans Serif\nFontSize=9\n"
           "FontColor=16777215\nFontBold=0\nFontItalic=0\nFontUnderline=0\nFontStrikeout=0\n"
           "MouseMove=0\nMousePress=1\nKeyboardPress=1\nShowCursor=0\nOnlyEscKeyExit=0\n"
           "FlashList.Count=0\nFlashRandom=0\nFlashSize=0\nFlashQuality=1\nFlashColor=0\n"
           "FlashMute=0\nFlashStopTime=10\nFlashDownloadTime=20\nFlashPreview=1\n"
           "VideoList.Count=0\nVideoRandom=0\nVideoSize=0\nVideoMute=0\nVideoDownloadTime=20\n"
           "VideoShowStatus=1\nVideoPreview=0\n"
           "WebList.Count=0\nWebRandom=1\nWebImage=1\nWebSound=1\nWebVideo=1\nWebScript=1\n"
           "WebActiveX=1\nWebOffline=0\nWebHideScrollBar=1\nWebFlatBorder=1\nWebStopPopup=1\n"
           "WebInterval=10\nWebShowStatus=1\nScrName=Screensaver Setting\nRandomPosition=0\n"
           "BuildName=\nBuildAuthor=\nBuildWebsite=\nBuildEmail=\nIconFile=\nImageEncrypt=0\n"
           "Hide2SkivoText=0\nBuild_NotCreateIcons=0\nBuild_DisableSetupPrompt=0\n"
           "Build_AddPassword=0\nNoUserSetting=0\nTempImageFile=" +
           programDir +
           "tempimagefile\nBack_Mode_UseColor=1\nBack_Image_UseTiled=1\n"
           "Back_Image_Filename=\nBack_Image_Path=" +
           dataFolder + "background/\nAuthor=\nWebsite=\nScrEmail=\nMediaPlayerMp3=0\n";
}

// The 77 keys in the order a save writes them, by section.
const std::vector<std::string> SavedSetKeys = {
    "StetchImage", "RandomImage", "AllowReverseTransition", "ClearOldImage", "PlayMusic",
    "RandomMusic", "LoopMusic", "ImageInterval", "BackgroundColor", "EffectSpeed", "PicturePath",
    "MusicPath",
    // written after the caption keys, and so after MusicPath in the same section
    "MouseMove", "MousePress", "KeyboardPress", "ShowCursor", "OnlyEscKeyExit", "FlashRandom",
    "FlashMute", "FlashSize", "FlashQuality", "FlashColor", "FlashStopTime", "FlashDownloadTime",
    "VideoRandom", "VideoMute", "VideoSize", "VideoDownloadTime", "VideoShowStatus", "VideoPreview",
    "FlashPreview", "WebRandom", "WebImage", "WebSound", "WebVideo", "WebScript", "WebActiveX",
    "WebOffline", "WebHideScrollBar", "WebFlatBorder", "WebStopPopup", "WebInterval",
    "WebShowStatus", "RandomPosition", "ScrName", "BuildName", "BuildAuthor", "BuildWebsite",
    "BuildEmail", "IconFile", "ImageEncrypt", "Hide2SkivoText", "Build_NotCreateIcons",
    "Build_DisableSetupPrompt", "Build_AddPassword", "NoUserSetting", "Back_Mode_UseColor",
    "Back_Image_UseTiled", "Back_Image_Filename", "Back_Image_Path", "MediaPlayerMp3"};
// Saved into [Caption] in this order, which the save tests compare exactly.
const std::vector<std::string> SavedCaptionKeys = {"ForceHide",
                                                   "Position",
                                                   "X",
                                                   "Y",
                                                   "IncludeFilename",
                                                   "Filepath",
                                                   "FileExt",
                                                   "IncludeAdditionalText",
                                                   "AddtionalText",
                                                   "FontName",
                                                   "FontSize",
                                                   "FontColor",
                                                   "FontBold",
                                                   "FontItalic",
                                                   "FontUnderline",
                                                   "FontStrikeout"};

using SettingsFile = SettingsFixture;

// Loading reads nothing and creates no file.
TEST_F(SettingsFile, WithoutAFileEveryFieldTakesItsDefault) {
    LoadSettings();
    EXPECT_EQ(Record(), DefaultRecord(ProgramDir, DataFolder));
    EXPECT_FALSE(std::filesystem::exists(SettingsFileName));
}

TEST_F(SettingsFile, ValuesThatDoNotParseTakeTheDefault) {
    struct Case {
        const char *Section, *Key, *Value, *Expected;
    };
    // Traced from the cases: a flag is 1 for any nonzero number and keeps its default for a word
    // or an empty value. Numbers accept "0x" or "$" hex and surrounding spaces, but a bare prefix,
    // a leading letter, a sign before "$" or a value too large keeps the default. $00FF8000 is
    // 16744448, and Position outside 0 to 5 falls back to 0. Quotes round a text are removed, and
    // text that is not UTF-8 is converted while UTF-8 is kept.
    const Case cases[] = {
        {"Set", "StetchImage", "true", "0"},
        {"Set", "StetchImage", "1", "1"},
        {"Set", "StetchImage", "-1", "1"},
        {"Set", "RandomImage", "0", "0"},
        {"Set", "RandomImage", "", "1"},
        {"Set", "ImageInterval", "0x0A", "10"},
        {"Set", "ImageInterval", "$0A", "10"},
        {"Set", "ImageInterval", " 12 ", "12"},
        {"Set", "ImageInterval", "ten", "3"},
        {"Set", "ImageInterval", "0x", "3"},
        {"Set", "ImageInterval", "x0A", "3"},
        {"Set", "ImageInterval", "X2", "3"},
        {"Caption", "X", "-$10", "10"},
        {"Set", "ImageInterval", "99999999999", "3"},
        {"Set", "BackgroundColor", "$00FF8000", "16744448"},
        {"Caption", "Position", "6", "0"},
        {"Caption", "Position", "-1", "0"},
        {"Caption", "Position", "261", "0"},
        {"Caption", "Position", "5", "5"},
        {"Caption", "Position", "1", "1"},
        {"Caption", "X", "-20", "-20"},
        {"Caption", "FontName", "", ""},
        {"Caption", "FontName", "'Arial'", "Arial"},
        {"Caption", "AddtionalText", "Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"Caption", "AddtionalText", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"Set", "ScrName", "\"My Saver\"", "My Saver"},
        {"Set", "Back_Image_Path", "/srv/backs/", "/srv/backs/"},
    };
    for (const Case& c : cases) {
        WriteSettings(std::string("[") + c.Section + "]\n" + c.Key + "=" + c.Value + "\n");
        LoadSettings();
        EXPECT_EQ(Field(c.Key), c.Expected) << c.Key << "=" << c.Value;
    }
    // A key in the other section is not the same key.
    WriteSettings("[Set]\nPosition=3\n[Caption]\nImageInterval=9\n");
    LoadSettings();
    EXPECT_EQ(Field("Position"), "0");
    EXPECT_EQ(Field("ImageInterval"), "3");
}

TEST_F(SettingsFile, TransitionEntriesOnlyRemoveEffects) {
    struct Case {
        const char* Section;
        std::initializer_list<int> Removed;
    };
    // Key n names effect n / 3 in whole numbers: 30, 31 and 32 all name 10, and $1E and 0x21 are
    // 30 and 33, giving 10 and 11. 2, -3, 384 and keys with letters name nothing in 1 to 127. A
    // value that is not a nonzero number removes the effect, so 66=2 keeps 22. After 3=0, a later
    // 3=1 leaves effect 1 off, and 357 names 119, which is absent from every list anyway.
    const Case cases[] = {
        {"30=0", {10}},
        {"31=0\n32=0", {10}},
        {"30=1", {}},
        {"30=yes", {10}},
        {"30=", {10}},
        {"x=0", {}},
        {"x30=0\nX33=0", {}},
        {"384=0", {}},
        {"-3=0", {}},
        {"2=0", {}},
        {"357=0\n381=0", {127}},
        {"$1E=0\n0x21=0", {10, 11}},
        {"3=0\n6=0\n3=1", {1, 2}},
        {"60=0\n63=false\n66=2", {20, 21}},
    };
    for (const Case& c : cases) {
        WriteSettings(std::string("[Transitions]\n") + c.Section + "\n");
        LoadSettings();
        EXPECT_EQ(Field("Transitions"), EnabledList(1, 127, c.Removed)) << c.Section;
    }
}

// The global flag is set from the file on each load, in both directions.
TEST_F(SettingsFile, TheMp3FlagFollowsTheSetting) {
    WriteSettings("[Set]\nMediaPlayerMp3=1\n");
    LoadSettings();
    EXPECT_TRUE(UseMediaPlayerForMp3);
    WriteSettings("[Set]\nMediaPlayerMp3=0\n");
    LoadSettings();
    EXPECT_FALSE(UseMediaPlayerForMp3);
}

// Key names of one section in file order, read from the ini object that the fixture opened.
std::vector<std::string> KeysOf(const std::string& section) {
    std::vector<std::string> keys;
    SettingsIni->ReadSection(section, keys);
    return keys;
}

TEST_F(SettingsFile, ASaveWithoutAFileWritesAllSavedKeysInOrder) {
    LoadSettings();
    SaveSettings();
    EXPECT_EQ(KeysOf("Set"), SavedSetKeys);
    EXPECT_EQ(KeysOf("Caption"), SavedCaptionKeys);
    // A save writes no [Transitions] section.
    EXPECT_FALSE(SettingsIni->SectionExists("Transitions"));
    // What was saved reads back as the same record.
    std::string before = Record();
    // A fresh TSaverSetting has no lists and no temporary image path, so they are set again before
    // the reload, and only the saved values can make the record differ.
    SaverSetting = TSaverSetting{};
    SaverSetting.PictureList = ResetList(nullptr);
    SaverSetting.MusicList = ResetList(nullptr);
    SaverSetting.FlashList = ResetList(nullptr);
    SaverSetting.VideoList = ResetList(nullptr);
    SaverSetting.WebList = ResetList(nullptr);
    SaverSetting.TempImageFile = ProgramDir + "tempimagefile";
    LoadSettings();
    EXPECT_EQ(Record(), before);
}

TEST_F(SettingsFile, ASaveRewritesTheSavedKeysAndLeavesEverythingElse) {
    const std::string untouched[] = {"Author=Ann \"Painter\"",
                                     "Website=http://example.org/",
                                     "Unknown=kept as it is",
                                     "[Transitions]",
                                     "30=0",
                                     "[Pictures]",
                                     "C:\\Pics\\a.jpg=1"};
    // The file mixes saved keys with unknown ones and other sections, and uses CRLF line ends, to
    // show what a save keeps.
    WriteSettings("[Set]\r\nAuthor=Ann \"Painter\"\r\nWebsite=http://example.org/\r\n"
                  "Unknown=kept as it is\r\nFlashQuality=7\r\nWebInterval=0x10\r\n"
                  "VideoShowStatus=0\r\nBuildName=Sea Build\r\nImageInterval=5\r\n"
                  "Back_Image_Path=C:\\Builder\\background\\\r\n"
                  "[Transitions]\r\n30=0\r\n[Pictures]\r\nC:\\Pics\\a.jpg=1\r\n");
    LoadSettings();
    std::string loaded = Record();
    SaverSetting.ImageInterval = 42;
    SaveSettings();

    std::string text = SettingsText();
    for (const std::string& line : untouched)
        EXPECT_NE(text.find(line + "\r\n"), std::string::npos) << line;
    EXPECT_NE(text.find("WebInterval=16\r\n"), std::string::npos); // as read, in decimal
    EXPECT_EQ(KeysOf("Caption"), SavedCaptionKeys);
    // Author, Website and Unknown are the three keys kept in [Set] beyond the saved ones.
    EXPECT_EQ(KeysOf("Set").size(), SavedSetKeys.size() + 3);

    LoadSettings();
    std::string expected = loaded;
    // 15 is the length of "ImageInterval=5", so the expected record differs from the loaded one
    // only in the changed value.
    expected.replace(expected.find("ImageInterval=5"), 15, "ImageInterval=42");
    EXPECT_EQ(Record(), expected);
}

TEST_F(SettingsFile, ASaveIntoAReadOnlyFileChangesNothing) {
    const std::string original = "[Set]\nImageInterval=5\n";
    WriteSettings(original);
    ::chmod(SettingsFileName.c_str(), 0444);
    LoadSettings();
    SaverSetting.ImageInterval = 8;
    SaveSettings(); // no exception
    // The file is byte for byte what was written.
    EXPECT_EQ(SettingsText(), original);
}

using SettingsTraceDeathTest = SettingsFixture;

// A save that cannot be written says nothing to the user; the trace names the file. The trace
// variable is read once per process, so the save runs in a child, which runs this test again
// from the top; the trace file is the parent's.
TEST_F(SettingsTraceDeathTest, AFailedSaveLeavesItsTraceLine) {
    // The threadsafe style runs the whole test binary again for the child. The parent's trace path
    // therefore travels down in SETTINGS_TRACE_FILE, and the child picks it up through inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* inherited = std::getenv("SETTINGS_TRACE_FILE");
    const std::string trace = inherited ? inherited : Tmp.Path("trace.txt");
    ::setenv("SETTINGS_TRACE_FILE", trace.c_str(), 1);
    // Only the child sets IMAGESAVER_TRACE and removes the program folder, so the save fails
    // there. Exit code 0 shows the failure does not escape SaveSettings as an exception.
    EXPECT_EXIT(
        {
            ::setenv("IMAGESAVER_TRACE", trace.c_str(), 1);
            std::filesystem::remove_all(ProgramDir);
            SaveSettings();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    ::unsetenv("SETTINGS_TRACE_FILE");
    // The parent reads the trace after the child has ended; one fragment names the save and the
    // other the failing file.
    const std::string text = testsupport::ReadFile(trace);
    EXPECT_NE(text.find("settings save to "), std::string::npos) << text;
    EXPECT_NE(text.find("Saver.002: exception: "), std::string::npos) << text;
}

TEST_F(SettingsFile, HostileFilesLoadWithDefaults) {
    // The fixed seed makes the 200000 random bytes the same on every run.
    std::mt19937 gen(11);
    std::string junk(200000, '\0');
    for (char& c : junk)
        c = char(gen());
    std::string longLines = "[Set]\nImageInterval=" + std::string(100000, '7') + "\n" +
                            "ScrName=" + std::string(100000, 'n') + "\n" +
                            std::string(100000, ';') + "\n[Transitions]\n" +
                            std::string(100000, '3') + "=0\n";
    std::string sections;
    for (int i = 0; i < 20000; ++i)
        sections += "[S" + std::to_string(i) + "]\nImageInterval=1\n";
    const std::string defaults = DefaultRecord(ProgramDir, DataFolder);
    // Neither random bytes nor 20000 sections with unknown names change any field.
    for (const std::string& content : {junk, sections}) {
        WriteSettings(content);
        LoadSettings();
        EXPECT_EQ(Record(), defaults);
    }
    WriteSettings(longLines);
    LoadSettings();
    // A run of 100000 sevens is too large and falls back to 3, ScrName keeps its first 2047
    // characters, and a key of 100000 threes names no effect.
    EXPECT_EQ(Field("ImageInterval"), "3");
    EXPECT_EQ(Field("ScrName"), std::string(2047, 'n'));
    EXPECT_EQ(Field("Transitions"), EnabledList(1, 127));
}

// A base containing "~" is a short form: the part before "~" is matched without regard to case
// against the start of the "*.002" names in the folder. The number after "~" is not an index,
// since ~2 still finds the only match. A base without "~", or with no match, comes back unchanged.
TEST_F(SettingsFile, AShortNameFindsTheSettingsFileItStandsFor) {
    Tmp.Write("prog/Seaside Dreams.002", "");
    Tmp.Write("prog/Seaside Dreams.scr", "");
    Tmp.Write("prog/Other.002", "");
    struct Case {
        const char *Base, *Expected;
    };
    const Case cases[] = {
        {"SEASID~1", "Seaside Dreams"},
        {"seasid~2", "Seaside Dreams"},
        {"Sea", "Sea"},           // no "~": no lookup
        {"MOUNTA~1", "MOUNTA~1"}, // nothing matches
        {"~1", "Other"},          // the first match of "*.002", whichever it is
    };
    for (const Case& c : cases) {
        std::string got = LookUpShortName(ProgramDir, c.Base);
        // An empty prefix matches both .002 files, so either may be found first.
        if (std::string(c.Base) == "~1")
            EXPECT_TRUE(got == "Other" || got == "Seaside Dreams") << got;
        else
            EXPECT_EQ(got, c.Expected) << c.Base;
    }
}

TEST_F(SettingsFile, TheRegistryNamesTheDataFolder) {
    // The per-user configuration is pointed at the temporary folder, where each case writes
    // registry.ini.
    ScopedEnv config("XDG_CONFIG_HOME", Tmp.Dir() + "config");
    struct Case {
        const char* Registry;
        const char* Expected;
    };
    // Traced: an empty file gives an empty folder. Once the shared section exists, its default
    // value gets a "/" added, even after a "/", and a missing, empty or dword value gives just
    // "/". A section named after the saver, here Sea, wins wherever it stands, even with no value.
    const Case cases[] = {
        {"", ""},
        {"[Software\\Tarnwick\\SkivoPro]\n@=D:\\Builder\n", "D:\\Builder/"},
        {"[Software\\Tarnwick\\SkivoPro]\n@=/opt/builder/\n", "/opt/builder//"},
        {"[Software\\Tarnwick\\SkivoPro]\n@=C:\n", "C:/"},
        {"[Software\\Tarnwick\\SkivoPro]\n@=\n", "/"},
        {"[Software\\Tarnwick\\SkivoPro]\nOther=x\n", "/"},
        {"[Software\\Tarnwick\\SkivoPro]\n@=dword:00000001\n", "/"},
        {"[Software\\Tarnwick\\SkivoPro]\n@=/pro\n[Software\\Tarnwick\\Sea]\n@=/sea\n", "/sea/"},
        {"[Software\\Tarnwick\\Sea]\n[Software\\Tarnwick\\SkivoPro]\n@=/pro\n", "/"},
    };
    for (const Case& c : cases) {
        Tmp.Write("config/imagesaver/registry.ini", c.Registry);
        EXPECT_EQ(DataFolderFromRegistry("Sea"), c.Expected) << c.Registry;
    }
}

TEST_F(SettingsFile, TheDefaultDataFolderIsTheUsersOrTheInstalledOne) {
    ScopedEnv dataHome("XDG_DATA_HOME", Tmp.Dir() + "share");
    // Built, not installed: the source tree's data folder.
    EXPECT_EQ(std::filesystem::canonical(platform::DefaultDataFolder()),
              std::filesystem::canonical(std::string(IMAGESAVER_SOURCE_DIR) + "/data"));
    // Once imagesaver exists under XDG_DATA_HOME, it is chosen over the source tree's folder and
    // returned as MakeDir spells it.
    std::string user = Tmp.MakeDir("share/imagesaver");
    EXPECT_EQ(platform::DefaultDataFolder(), user);
}

} // namespace
