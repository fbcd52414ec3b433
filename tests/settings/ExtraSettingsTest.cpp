// The [Extra] section: read with defaults, printed by --dump-settings, left alone by saving.

#include "settings/ExtraSettings.h"
#include "support/SettingsFixture.h"

#include <sstream>

namespace {

// Dump returns everything DumpExtraSettings prints, one "Extra.Key=value" line per flag in a fixed
// order, so a test can compare the whole set of flags in one expectation.
class ExtraSettingsTest : public SettingsFixture {
protected:
    static std::string Dump() {
        std::ostringstream out;
        settings::DumpExtraSettings(out);
        return out.str();
    }
};

// AutoOrient is cleared and ShuffleRounds set beforehand, so the expected text proves that
// LoadSettings, with no [Extra] keys in the file, puts every flag back to its default: AutoOrient
// and ColorManagement on, the rest off.
TEST_F(ExtraSettingsTest, DefaultsTurnOnlyOrientationOn) {
    settings::ExtraSetting.AutoOrient = false;
    settings::ExtraSetting.ShuffleRounds = true;
    settings::LoadSettings();
    EXPECT_EQ(Dump(), "Extra.AutoOrient=1\n"
                      "Extra.ShuffleRounds=0\n"
                      "Extra.FastJpegDecode=0\n"
                      "Extra.Prefetch=0\n"
                      "Extra.MoreFormats=0\n"
                      "Extra.BlurredBars=0\n"
                      "Extra.CaptionDate=0\n"
                      "Extra.SpanMonitors=0\n"
                      "Extra.PanZoom=0\n"
                      "Extra.MusicFolders=0\n"
                      "Extra.IncludeSubfolders=0\n"
                      "Extra.ColorManagement=1\n"
                      "Extra.PairPortraits=0\n");
}

TEST_F(ExtraSettingsTest, ReadFromTheirOwnSectionAndKeptBySaving) {
    // The spaced, lower-case key is still read, so keys match without regard to case or the spaces
    // round "=". "yes" is not a number and leaves FastJpegDecode at its default. SomethingNewer is
    // unknown and is there only to be kept by the save below.
    const std::string extra = "[Extra]\n"
                              "AutoOrient=0\n"
                              "shufflerounds = 1\n"
                              "FastJpegDecode=yes\n"
                              "SomethingNewer=42\n";
    // Keys of the same names in another section mean nothing here.
    WriteSettings("[Set]\nImageInterval=7\nShuffleRounds=0\n" + extra);
    settings::LoadSettings();
    EXPECT_FALSE(settings::ExtraSetting.AutoOrient);
    EXPECT_TRUE(settings::ExtraSetting.ShuffleRounds);
    EXPECT_FALSE(settings::ExtraSetting.FastJpegDecode); // not a number: the default
    EXPECT_EQ(settings::SaverSetting.ImageInterval, 7);

    settings::SaverSetting.ImageInterval = 9;
    settings::SaveSettings();
    std::string text = SettingsText();
    // The section's text is found unchanged, unknown key and odd spacing included, so SaveSettings
    // rewrites [Set] without touching [Extra].
    EXPECT_NE(text.find(extra), std::string::npos) << text;
    settings::LoadSettings();
    EXPECT_EQ(settings::SaverSetting.ImageInterval, 9);
    EXPECT_TRUE(settings::ExtraSetting.ShuffleRounds);
}

TEST_F(ExtraSettingsTest, NewSaversGetWhatANewUserWants) {
    WriteSettings("[Set]\nImageInterval=5\n");
    // WriteNewSaverExtras writes its keys into the open settings file. The reload then shows which
    // flags a new saver turns on, and the unchanged ImageInterval shows that [Set] is left alone.
    settings::WriteNewSaverExtras(*settings::SettingsIni);
    settings::LoadSettings();
    EXPECT_EQ(Dump(), "Extra.AutoOrient=1\n"
                      "Extra.ShuffleRounds=1\n"
                      "Extra.FastJpegDecode=1\n"
                      "Extra.Prefetch=1\n"
                      "Extra.MoreFormats=1\n"
                      "Extra.BlurredBars=1\n"
                      "Extra.CaptionDate=0\n"
                      "Extra.SpanMonitors=0\n"
                      "Extra.PanZoom=0\n"
                      "Extra.MusicFolders=1\n"
                      "Extra.IncludeSubfolders=1\n"
                      "Extra.ColorManagement=1\n"
                      "Extra.PairPortraits=1\n");
    EXPECT_EQ(settings::SaverSetting.ImageInterval, 5);
}

} // namespace
