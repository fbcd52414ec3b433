// The settings dialog's rules, without a display: spin edits, the exit boxes, what is shown for
// a settings record and stored from the controls, the pages, the link labels, which links open.
#include <gtest/gtest.h>

#include "dialog/ImageConfigFormPLogic.h"
#include "platform/ShellOpen.h"

#include <memory>

using namespace dialog;

namespace {

// One spin-edit case: the typed text, the range it is read against, and the value the edit yields.
struct TSpinRow {
    const char* Text;
    TSpinRange Range;
    int32_t Value;
};

// The rows give the ranges as 1 to 1000 for the interval and 1 to 5 for the speed. A whole decimal
// or hex number ("$0A" gives 10, "0x14" gives 20) is accepted, even after leading blanks. Trailing
// junk such as "12abc" counts as no number and gives the lower bound. "99999999999" does not fit
// 32 bits and also gives 1, while "2147483647" fits and is clamped to 1000.
TEST(DialogSpinEdit, TextIsClampedAndANonNumberIsTheLowerBound) {
    const TSpinRow rows[] = {
        {"25", IntervalRange, 25},
        {"1000", IntervalRange, 1000},
        {"1001", IntervalRange, 1000},
        {"0", IntervalRange, 1},
        {"-7", IntervalRange, 1},
        {"", IntervalRange, 1},
        {"abc", IntervalRange, 1},
        {"12abc", IntervalRange, 1},
        {"$0A", IntervalRange, 10},
        {"0x14", IntervalRange, 20},
        {"  9", IntervalRange, 9},
        {"99999999999", IntervalRange, 1},
        {"2147483647", IntervalRange, 1000},
        {"9", SpeedRange, 5},
        {"0", SpeedRange, 1},
        {"4", SpeedRange, 4},
    };
    for (const TSpinRow& r : rows)
        EXPECT_EQ(SpinTextValue(r.Text, r.Range), r.Value) << '"' << r.Text << '"';
    // ClampToRange takes a 64-bit value, so numbers just past the 32-bit limits still clamp to the
    // nearest bound instead of wrapping.
    EXPECT_EQ(ClampToRange(int64_t(INT32_MIN) - 1, SpeedRange), 1);
    EXPECT_EQ(ClampToRange(int64_t(INT32_MAX) + 1, IntervalRange), 1000);
}

// Either flag set disables the exit boxes; they are usable only when both flags are false.
TEST(DialogExitBoxes, UsableOnlyWithNeitherCursorNorEscapeOnly) {
    EXPECT_TRUE(ExitEventsEnabled(false, false));
    EXPECT_FALSE(ExitEventsEnabled(true, false));
    EXPECT_FALSE(ExitEventsEnabled(false, true));
    EXPECT_FALSE(ExitEventsEnabled(true, true));
}

// Builds a record with its own music list, holding one file when music is true. The tests rely on
// whether that list is empty, and on Position, to decide whether the music and caption boxes are
// shown.
settings::TSaverSetting Record(int interval, int speed, bool music, uint8_t position) {
    settings::TSaverSetting s;
    s.ImageInterval = interval;
    s.EffectSpeed = speed;
    s.MusicList = std::make_shared<settings::TStringList>();
    if (music)
        s.MusicList->push_back("/music/a.mp3");
    s.Position = position;
    return s;
}

// An interval of 5000 shows as 1000 and a speed of 0 as 1. With no music and Position 0, both
// boxes are hidden and stay unticked, even though PlayMusic is true.
TEST(DialogControls, ShownFromTheRecordWithClampsAndHiddenBoxes) {
    settings::TSaverSetting s = Record(5000, 0, false, 0);
    s.StetchImage = true;
    s.RandomImage = false;
    s.BackgroundColor = 0x123456;
    s.PlayMusic = true;
    s.ForceHide = false;
    s.MouseMove = true;
    s.OnlyEscKeyExit = true;
    TOptionControls c = ControlsFromSettings(s);
    EXPECT_TRUE(c.StretchChecked);
    EXPECT_FALSE(c.RandomizeChecked);
    EXPECT_EQ(c.BackColor, 0x123456);
    EXPECT_EQ(c.Interval, 1000);
    EXPECT_EQ(c.Speed, 1);
    // Hidden boxes keep the tick they had (none), whatever the record says.
    EXPECT_FALSE(c.PlayMusicVisible);
    EXPECT_FALSE(c.PlayMusicChecked);
    EXPECT_FALSE(c.CaptionVisible);
    EXPECT_FALSE(c.CaptionChecked);
    EXPECT_TRUE(c.MouseMoveChecked);
    EXPECT_TRUE(c.EscKeyChecked);

    // A music file and Position 3 show both boxes. The caption tick is the inverse of ForceHide,
    // so ForceHide true shows it unticked.
    s = Record(0, 9, true, 3);
    s.PlayMusic = true;
    s.ForceHide = true;
    c = ControlsFromSettings(s);
    EXPECT_EQ(c.Interval, 1);
    EXPECT_EQ(c.Speed, 5);
    EXPECT_TRUE(c.PlayMusicVisible);
    EXPECT_TRUE(c.PlayMusicChecked);
    EXPECT_TRUE(c.CaptionVisible);
    EXPECT_FALSE(c.CaptionChecked);
}

// What OK stores, for records that go through the dialog untouched.
struct TStoreRow {
    // Each row gives a record's values going in and the four fields expected after
    // ControlsFromSettings followed by StoreControls.
    const char* Name;
    int Interval, Speed;
    bool Music;
    uint8_t Position;
    bool PlayMusic, ForceHide;
    int StoredInterval, StoredSpeed;
    bool StoredPlayMusic, StoredForceHide;
};

// Hidden boxes store music off and caption hidden whatever the record held. For example,
// NeitherBox goes in with PlayMusic true and ForceHide false, and comes out with false and true.
TEST(DialogControls, OkStoresTheControlsIntoTheRecord) {
    const TStoreRow rows[] = {
        {"InRange", 7, 2, true, 3, true, false, 7, 2, true, false},
        {"Clamped", 0, 9, true, 3, false, true, 1, 5, false, true},
        {"ClampedHigh", 4000, -1, true, 1, true, false, 1000, 1, true, false},
        {"NoMusicStoresMusicOff", 3, 3, false, 3, true, false, 3, 3, false, false},
        {"NoCaptionStoresItHidden", 3, 3, true, 0, true, false, 3, 3, true, true},
        {"NeitherBox", 3, 3, false, 0, true, false, 3, 3, false, true},
    };
    for (const TStoreRow& r : rows) {
        settings::TSaverSetting s = Record(r.Interval, r.Speed, r.Music, r.Position);
        s.PlayMusic = r.PlayMusic;
        s.ForceHide = r.ForceHide;
        // These two fields are set to known values so that the loop can check they pass through
        // the round trip unchanged.
        s.KeyboardPress = true;
        s.BackgroundColor = 255;
        StoreControls(ControlsFromSettings(s), s);
        EXPECT_EQ(s.ImageInterval, r.StoredInterval) << r.Name;
        EXPECT_EQ(s.EffectSpeed, r.StoredSpeed) << r.Name;
        EXPECT_EQ(s.PlayMusic, r.StoredPlayMusic) << r.Name;
        EXPECT_EQ(s.ForceHide, r.StoredForceHide) << r.Name;
        EXPECT_TRUE(s.KeyboardPress) << r.Name;
        EXPECT_EQ(s.BackgroundColor, 255) << r.Name;
    }

    // Every control reaches its own field, and only the twelve fields change.
    settings::TSaverSetting s = Record(3, 3, true, 2);
    s.ScrName = "kept";
    s.WebInterval = 77;
    // The controls are built by hand, not from the record, so each one is checked to land in its
    // own field. A field mixed up with another would show as a wrong value.
    TOptionControls c;
    c.StretchChecked = c.RandomizeChecked = true;
    c.BackColor = 0xFF00FF;
    c.Interval = 45;
    c.Speed = 2;
    c.PlayMusicChecked = true;
    // An unticked caption box stores ForceHide as true, as checked below.
    c.CaptionChecked = false;
    c.MouseMoveChecked = true;
    c.MousePressChecked = false;
    c.KeyboardChecked = true;
    c.ShowCursorChecked = true;
    c.EscKeyChecked = false;
    StoreControls(c, s);
    EXPECT_TRUE(s.StetchImage);
    EXPECT_TRUE(s.RandomImage);
    EXPECT_EQ(s.BackgroundColor, 0xFF00FF);
    EXPECT_EQ(s.ImageInterval, 45);
    EXPECT_EQ(s.EffectSpeed, 2);
    EXPECT_TRUE(s.PlayMusic);
    EXPECT_TRUE(s.ForceHide);
    EXPECT_TRUE(s.MouseMove);
    EXPECT_FALSE(s.MousePress);
    EXPECT_TRUE(s.KeyboardPress);
    EXPECT_TRUE(s.ShowCursor);
    EXPECT_FALSE(s.OnlyEscKeyExit);
    // Fields that no control edits, and Position, keep the record's values.
    EXPECT_EQ(s.ScrName, "kept");
    EXPECT_EQ(s.WebInterval, 77);
    EXPECT_EQ(s.Position, 2);
}

// With both arguments false, all three tabs show and Options is active. With both true, only the
// readme tab shows.
TEST(DialogPages, NoUserSettingLeavesOnlyTheReadme) {
    TPages p = PagesFor(false, false);
    EXPECT_TRUE(p.OptionsTab && p.ExitTab && p.ReadmeTab);
    EXPECT_EQ(p.Active, pgOptions);
    p = PagesFor(true, true);
    EXPECT_FALSE(p.OptionsTab || p.ExitTab);
    EXPECT_TRUE(p.ReadmeTab);
    EXPECT_EQ(p.Active, pgReadme);
    // No readme: no tab at all, and the readme page is still the active one.
    p = PagesFor(true, false);
    EXPECT_FALSE(p.OptionsTab || p.ExitTab || p.ReadmeTab);
    EXPECT_EQ(p.Active, pgReadme);
}

// One set of inputs to MakeLinkLabels and the captions, hints, link flag and top position expected
// for the author and website labels.
struct TLinkRow {
    const char *Name, *Author, *Website, *Email;
    const char *AuthorCaption, *AuthorHint;
    bool AuthorIsLink;
    int AuthorTop;
    const char *WebsiteCaption, *WebsiteHint;
};

TEST(DialogLinks, AuthorAndLinkLabelsFromAuthorWebsiteAndMail) {
    const std::string long120 = "http://" + std::string(120, 'a');
    const std::string first100(100, 'a');
    // After the scheme is dropped, the caption is 101 characters: 99 letters, one two-byte
    // character and "z". The cut at 100 keeps the two-byte character whole and drops "z".
    const std::string utf8 = "http://" + std::string(99, 'a') + "\xC3\xA9z";
    const TLinkRow rows[] = {
        {"WebOnly", "Ann", "http://www.example.org/x", "", "Ann", "", false, 48,
         "www.example.org/x", "http://www.example.org/x"},
        {"SchemeInAnyCase", "Ann", "HTTP://Example.org", "", "Ann", "", false, 48, "Example.org",
         "HTTP://Example.org"},
        {"HttpsShownWhole", "Ann", "https://example.org", "", "Ann", "", false, 48,
         "https://example.org", "https://example.org"},
        {"NoScheme", "Ann", "www.example.org", "", "Ann", "", false, 48, "www.example.org",
         "www.example.org"},
        {"WebAndMail", "Ann", "http://example.org", "ann@example.org", "Ann",
         "mailto:ann@example.org", true, 48, "example.org", "http://example.org"},
        {"MailOnly", "Ann", "", "ann@example.org", "Ann", "", false, 48, "ann@example.org",
         "mailto:ann@example.org"},
        {"Neither", "Ann", "", "", "Ann", "", false, 63, "", ""},
        {"LongAddressCutAt100", "", long120.c_str(), "", "", "", false, 48, first100.c_str(),
         long120.c_str()},
    };
    for (const TLinkRow& r : rows) {
        TLinkLabels l = MakeLinkLabels(r.Author, r.Website, r.Email, 48, 63);
        EXPECT_EQ(l.AuthorCaption, r.AuthorCaption) << r.Name;
        EXPECT_EQ(l.AuthorHint, r.AuthorHint) << r.Name;
        EXPECT_EQ(l.AuthorIsLink, r.AuthorIsLink) << r.Name;
        EXPECT_EQ(l.AuthorTop, r.AuthorTop) << r.Name;
        EXPECT_EQ(l.WebsiteCaption, r.WebsiteCaption) << r.Name;
        EXPECT_EQ(l.WebsiteHint, r.WebsiteHint) << r.Name;
    }
    // The cut counts characters, so a character of two bytes is never split.
    EXPECT_EQ(MakeLinkLabels("", utf8, "", 48, 63).WebsiteCaption,
              std::string(99, 'a') + "\xC3\xA9");
}

TEST(DialogLinks, OnlyWebAndMailAddressesOpen) {
    const std::pair<const char*, const char*> rows[] = {
        {"http://example.org/", "http://example.org/"},
        {"HTTPS://example.org/a?b=c", "HTTPS://example.org/a?b=c"},
        {"mailto:ann@example.org", "mailto:ann@example.org"},
        {"www.example.org", "http://www.example.org"},
        {"http://", ""},
        {"mailto:", ""},
        {"", ""},
        {"file:///etc/passwd", ""},
        {"/usr/bin/xterm", ""},
        {"../run.sh", ""},
        {"javascript:alert(1)", ""},
        {"ftp://example.org/", ""},
        {"smb://host/share", ""},
        {"example.org", ""},
        {" http://example.org", ""},
        {"http://example.org/\n--help", ""},
        {"-http://x", ""},
    };
    for (const auto& [link, opened] : rows)
        EXPECT_EQ(platform::OpenableLink(link), opened) << '"' << link << '"';
    // ShellOpen returns false for an address that OpenableLink rejects.
    EXPECT_FALSE(platform::ShellOpen("file:///etc/passwd"));
}

// The results show line breaks normalised to "\n", a byte that is not valid UTF-8 converted as
// Windows-1252, valid UTF-8 kept, and NUL bytes removed.
TEST(DialogReadme, TextRulesOfTheSettingsFiles) {
    EXPECT_EQ(ReadmeText("one\r\ntwo\rthree\n"), "one\ntwo\nthree\n");
    EXPECT_EQ(ReadmeText("caf\xE9"), "caf\xC3\xA9"); // Windows-1252
    EXPECT_EQ(ReadmeText("caf\xC3\xA9"), "caf\xC3\xA9");
    // The length argument is needed because a plain literal would end at the NUL, and then nothing
    // would be left to remove.
    EXPECT_EQ(ReadmeText(std::string("a\0b", 3)), "ab");
    EXPECT_EQ(ReadmeText(""), "");
}

} // namespace
