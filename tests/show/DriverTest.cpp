// The slideshow driver's choices, run headless (no window) with a seeded generator.
#include <gtest/gtest.h>

#include "gfx/Codecs.h"
#include "platform/MainThread.h"
#include "platform/Random.h"
#include "platform/VirtualClock.h"
#include "settings/ExtraSettings.h"
#include "settings/SaverSetting.h"
#include "show/FullscreenFormP.h"
#include "show/ScrambledPicture.h"
#include "support/ExifPictures.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;
using show::TRunSkivoscreen;

namespace {

// A flat bitmap, so any pixel sampled tells which file is on screen.
gfx::Bitmap Solid(int w, int h, gfx::TColor c) {
    return gfx::Bitmap(w, h, c);
}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Frames are handed to this thread; it must be the main thread before any starts.
        platform::SetMainThread();
        // Folder name built from the process id and the test's name, so parallel runs and
        // different tests never share files; it is removed first in case an earlier run left it
        // behind.
        Dir = fs::temp_directory_path() /
              ("imagesaver-driver-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        // The settings are process-wide globals that drivers read when built; each test resets
        // both objects to defaults so one test's changes never reach the next.
        settings::SaverSetting = settings::TSaverSetting{};
        settings::ExtraSetting = settings::TExtraSetting{};
        settings::SaverSetting.PictureList = std::make_shared<settings::TStringList>();
        // Scratch path for scrambled pictures; the scrambled-load test checks that neither this
        // name nor the name with ".bmp" is left afterwards.
        settings::SaverSetting.TempImageFile = Path("tempimagefile");
        // With 3 seconds here, the timer tests expect an interval of 3000 ms after a tick.
        settings::SaverSetting.ImageInterval = 3;
        settings::SaverSetting.EffectSpeed = 1;
        // A fixed seed makes every random choice in a test repeat from run to run; tests that loop
        // over seeds reseed themselves.
        platform::RandSeed(12345);
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Path(const std::string& name) const { return (Dir / name).string(); }

    // Saves the bitmap as BMP and returns the full path, ready to go into the picture list.
    std::string WritePicture(const std::string& name, const gfx::Bitmap& b) const {
        gfx::SaveBmp(b, Path(name));
        return Path(name);
    }

    void SetPictures(std::vector<std::string> list) {
        *settings::SaverSetting.PictureList = std::move(list);
    }

    // The control gets a 64x48 size before use; the pair tests set other bounds afterwards.
    std::unique_ptr<TRunSkivoscreen> MakeDriver(bool preview = false) {
        auto d = std::make_unique<TRunSkivoscreen>(nullptr, preview);
        d->Viewer->SetBounds(0, 0, 64, 48);
        return d;
    }

    // Runs the transition a tick started to its end, serving its frames; false when it
    // does not end.
    [[nodiscard]] static bool FinishTransition(TRunSkivoscreen& d) {
        // A wall-clock limit of 20 s makes a transition that never ends fail the test instead of
        // hanging it; each wait serves queued frames for up to 5 ms.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (d.Viewer->Running() && std::chrono::steady_clock::now() < end)
            platform::WaitForMessages(5);
        return !d.Viewer->Running();
    }

    fs::path Dir;
};

TEST_F(DriverTest, SequenceStartsAtTheFirstEntryAndWraps) {
    // Paths that do not exist are enough here, since only the choice of path is checked and
    // nothing is loaded.
    SetPictures({"/no/a.jpg", "/no/b.jpg", "/no/c.jpg"});
    auto d = MakeDriver();
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
        d->SelectNextPicture();
        order.push_back(d->CurrentPicture);
    }
    // Five picks over three entries wrap back to the first: a, b, c, a, b.
    EXPECT_EQ(order, (std::vector<std::string>{"/no/a.jpg", "/no/b.jpg", "/no/c.jpg", "/no/a.jpg",
                                               "/no/b.jpg"}));
}

TEST_F(DriverTest, ShuffleNeverShowsThePathJustShownAndReachesEveryPath) {
    settings::SaverSetting.RandomImage = true;
    // Lists with repeated paths check that the rule is about paths, not entries: in {"a","a","b"}
    // the second "a" may not follow the first.
    const std::vector<std::vector<std::string>> lists = {
        {"a", "b"}, {"a", "a", "b"}, {"a", "b", "c", "d"}, {"a", "b", "a", "c", "a"}};
    for (const auto& list : lists) {
        for (uint32_t seed : {1u, 2u, 99u}) {
            platform::RandSeed(seed);
            SetPictures(list);
            auto d = MakeDriver();
            std::set<std::string> reached;
            std::string previous;
            for (int i = 0; i < 200; ++i) {
                d->SelectNextPicture();
                // previous starts empty, so the first pick always passes.
                ASSERT_NE(d->CurrentPicture, previous) << "list of " << list.size();
                previous = d->CurrentPicture;
                reached.insert(previous);
            }
            // 200 picks must reach every distinct path, and in shuffle mode SequenceIndex stays at
            // -1.
            EXPECT_EQ(reached, std::set<std::string>(list.begin(), list.end()));
            EXPECT_EQ(d->SequenceIndex, -1);
        }
    }
}

TEST_F(DriverTest, ListsOfOnePathShowItEveryTimeInEitherOrder) {
    for (bool shuffle : {false, true}) {
        settings::SaverSetting.RandomImage = shuffle;
        for (const auto& list :
             {std::vector<std::string>{"x"}, std::vector<std::string>{"x", "x", "x"}}) {
            SetPictures(list);
            auto d = MakeDriver();
            // AllPicturesEqual holds when every entry is the same string, and also for an empty
            // list, as the end of this test shows.
            EXPECT_TRUE(d->AllPicturesEqual());
            for (int i = 0; i < 5; ++i) {
                d->SelectNextPicture();
                EXPECT_EQ(d->CurrentPicture, "x");
            }
            EXPECT_EQ(d->SequenceIndex, -1);
        }
    }
    SetPictures({"x", "X"});
    EXPECT_FALSE(MakeDriver()->AllPicturesEqual()) << "the comparison is case-sensitive";
    SetPictures({});
    EXPECT_TRUE(MakeDriver()->AllPicturesEqual());
}

TEST_F(DriverTest, EffectComesOnlyFromTheEnabledSet) {
    SetPictures({"/no/a.jpg"});
    struct TCase {
        std::vector<int> Enabled;
        std::set<int> Expected;
    };
    // Effect 0 is never in the set; with nothing enabled every transition is a plain cut.
    for (const TCase& c : {TCase{{}, {0}}, TCase{{0}, {0}}, TCase{{5, 118}, {5, 118}},
                           TCase{{127}, {127}}, TCase{{1}, {1}}}) {
        // The settings object persists across cases, so every bit from the previous case is
        // cleared before this case's set is enabled.
        settings::SaverSetting.Transitions.reset();
        for (int n : c.Enabled)
            settings::SaverSetting.Transitions.set(size_t(n));
        auto d = MakeDriver();
        std::set<int> styles;
        // 200 transitions are enough to see both effects of a two-effect set at least once with
        // the fixed seed.
        for (int i = 0; i < 200; ++i) {
            d->StartNextTransition();
            styles.insert(d->Viewer->Style);
        }
        EXPECT_EQ(styles, c.Expected);
    }
}

TEST_F(DriverTest, ReverseOnlyWhenAllowed) {
    SetPictures({"/no/a.jpg"});
    settings::SaverSetting.Transitions.set(118);
    auto d = MakeDriver();
    // Without AllowReverseTransition not one of 200 transitions may run reversed.
    for (int i = 0; i < 200; ++i) {
        d->StartNextTransition();
        ASSERT_FALSE(d->Viewer->Reverse);
    }
    settings::SaverSetting.AllowReverseTransition = true;
    int reversed = 0;
    for (int i = 0; i < 300; ++i) {
        d->StartNextTransition();
        reversed += d->Viewer->Reverse ? 1 : 0;
    }
    // With reversal allowed, 300 transitions must include both reversed and forward ones, neither
    // all nor none.
    EXPECT_GT(reversed, 0);
    EXPECT_LT(reversed, 300);
}

TEST_F(DriverTest, EmptyListStartsNothingAndTouchesNothing) {
    settings::SaverSetting.AllowReverseTransition = true;
    auto d = MakeDriver();
    // The style before the tick is kept, to show that a tick on an empty list does not pick an
    // effect.
    uint8_t style = d->Viewer->Style;
    d->ShowTimerTick();
    EXPECT_EQ(d->Viewer->Style, style);
    EXPECT_TRUE(d->CurrentPicture.empty());
    EXPECT_FALSE(d->ShowTimer.Enabled()) << "nothing will come to enable it again";
}

// One caption case: the flags and text are copied into the setting fields of the same names,
// AddtionalText spelled as the setting is.
struct TCaptionCase {
    const char* Name;
    std::string Path;
    bool IncludeFilename, Filepath, FileExt, IncludeAdditionalText;
    std::string AddtionalText;
    std::string Expected;
};

// Gives gtest the case's name for messages instead of a dump of the struct's bytes.
void PrintTo(const TCaptionCase& r, std::ostream* os) {
    *os << r.Name;
}

class CaptionTest : public DriverTest, public ::testing::WithParamInterface<TCaptionCase> {};

TEST_P(CaptionTest, ComposedFromTheListedPath) {
    const TCaptionCase& c = GetParam();
    settings::TSaverSetting& s = settings::SaverSetting;
    // A nonzero position is needed; the hidden-caption test shows that position 0 leaves the
    // caption empty.
    s.Position = 3;
    s.IncludeFilename = c.IncludeFilename;
    s.Filepath = c.Filepath;
    s.FileExt = c.FileExt;
    s.IncludeAdditionalText = c.IncludeAdditionalText;
    s.AddtionalText = c.AddtionalText;
    auto d = MakeDriver();
    d->CurrentPicture = c.Path;
    d->ComposeCaption();
    EXPECT_EQ(d->Viewer->CaptionText, c.Expected);
}

// The cases show that a backslash path keeps its folder, that a name is cut at its first dot
// ("x.jpg.jpg" gives "x"), that the extension flag then adds back ".jpg" once, that a name without
// a dot stays whole, and that without IncludeFilename the folder and extension flags do nothing.
INSTANTIATE_TEST_SUITE_P(
    Captions, CaptionTest,
    ::testing::Values(
        TCaptionCase{"TextThenFolderAndName", "C:\\Pics\\cat.jpg", true, true, false, true,
                     "Holiday: ", "Holiday: C:\\Pics\\cat"},
        TCaptionCase{"LinuxFolder", "/home/me/pics/cat.jpg", true, true, true, false, "",
                     "/home/me/pics/cat.jpg"},
        TCaptionCase{"NameCutAtTheFirstExtension", "/p/x.jpg.jpg", true, false, false, false, "",
                     "x"},
        TCaptionCase{"ExtensionAddedOnce", "/p/x.jpg.jpg", true, false, true, false, "", "x.jpg"},
        TCaptionCase{"NameWithoutDot", "/p/README", true, false, true, false, "", "README"},
        TCaptionCase{"PathAndExtensionNeedTheName", "/p/cat.jpg", false, true, true, true,
                     "Only this", "Only this"},
        TCaptionCase{"NothingIncluded", "/p/cat.jpg", false, false, false, false, "x", ""}),
    [](const auto& test) { return std::string(test.param.Name); });

TEST_F(DriverTest, NoCaptionWhenHiddenOffOrInThePreview) {
    settings::TSaverSetting& s = settings::SaverSetting;
    s.IncludeFilename = true;
    // Row 0 hides the caption by force, row 1 uses position 0 and row 2 is a preview; each starts
    // from a stale caption that must be cleared.
    for (int row = 0; row < 3; ++row) {
        s.Position = row == 1 ? 0 : 3;
        s.ForceHide = row == 0;
        auto d = MakeDriver(row == 2);
        d->CurrentPicture = "/p/cat.jpg";
        d->Viewer->CaptionText = "stale";
        d->ComposeCaption();
        EXPECT_EQ(d->Viewer->CaptionText, "") << "row " << row;
    }
}

TEST_F(DriverTest, SpeedTableSetsStepAndDelay) {
    struct TRow {
        int Speed;
        unsigned Step, Delay;
    };
    // Speeds 1 to 5 each have their own step and delay; out-of-range speeds (0, 6, -1) fall back
    // to step 4 and delay 30, the same as speed 3.
    for (TRow r : {TRow{1, 10, 1}, TRow{2, 6, 20}, TRow{3, 4, 30}, TRow{4, 2, 30}, TRow{5, 1, 30},
                   TRow{0, 4, 30}, TRow{6, 4, 30}, TRow{-1, 4, 30}}) {
        settings::SaverSetting.EffectSpeed = r.Speed;
        auto d = MakeDriver();
        EXPECT_EQ(d->Viewer->Step(), r.Step) << "speed " << r.Speed;
        EXPECT_EQ(d->Viewer->Delay, r.Delay) << "speed " << r.Speed;
    }
}

TEST_F(DriverTest, CopiesTheSettingsIntoTheControl) {
    settings::TSaverSetting& s = settings::SaverSetting;
    s.StetchImage = true;
    s.BackgroundColor = 0x00336699;
    s.Position = 5;
    s.X = 12;
    s.Y = 34;
    s.FontName = "Arial";
    s.FontSize = 20;
    s.FontColor = 0x0000FF00;
    s.FontBold = s.FontStrikeout = true;
    s.MediaPlayerMp3 = true;
    // The global starts false and the setting is true; the check below shows that building the
    // driver copies the setting into the global.
    settings::UseMediaPlayerForMp3 = false;
    auto d = MakeDriver(true);
    const pic::TSkivoscreen& v = *d->Viewer;
    EXPECT_TRUE(v.EnlargeSmall);
    EXPECT_EQ(v.Color, 0x00336699u);
    EXPECT_EQ(v.CaptionPosition, pic::TCaptionPosition::Custom);
    EXPECT_EQ(v.CaptionLeft, 12);
    EXPECT_EQ(v.CaptionTop, 34);
    // The expected font carries the name, size and colour set above, and two of its flags are
    // true, matching FontBold and FontStrikeout.
    gfx::Font font{"Arial", 20, 0x0000FF00, true, false, false, true};
    EXPECT_EQ(v.CaptionFont, font);
    EXPECT_TRUE(settings::UseMediaPlayerForMp3);
    EXPECT_TRUE(v.Center());
    EXPECT_FALSE(v.AutoSize());
    EXPECT_EQ(v.BgMode(), pic::bmNone);
    EXPECT_TRUE(v.FitToControl);
    EXPECT_TRUE(v.PadToClient);
    // PadToClient is set only for the preview; the same settings without the preview leave it off.
    EXPECT_FALSE(MakeDriver(false)->Viewer->PadToClient);
}

TEST_F(DriverTest, BackdropModeFollowsTheSettings) {
    std::string backdrop = WritePicture("back.bmp", Solid(8, 8, gfx::RGB(1, 2, 3)));
    std::ofstream(Path("broken.bmp")) << "not a picture";
    struct TRow {
        const char* Name;
        std::string File;
        bool UseColor, Tiled, Preview;
        uint8_t Mode;
    };
    // A backdrop gets mode 1 or 2 only when it loads outside the preview; choosing a colour, the
    // preview, a missing file or a broken file all give mode 0.
    for (const TRow& r : {TRow{"tiled", backdrop, false, true, false, 1},
                          TRow{"stretched", backdrop, false, false, false, 2},
                          TRow{"colour chosen", backdrop, true, true, false, 0},
                          TRow{"preview", backdrop, false, true, true, 0},
                          TRow{"missing", Path("none.bmp"), false, true, false, 0},
                          TRow{"broken", Path("broken.bmp"), false, true, false, 0}}) {
        settings::SaverSetting.Back_Image_Filename = r.File;
        settings::SaverSetting.Back_Mode_UseColor = r.UseColor;
        settings::SaverSetting.Back_Image_UseTiled = r.Tiled;
        // A scrambled show still reads the backdrop as a plain file.
        settings::SaverSetting.ImageEncrypt = true;
        auto d = MakeDriver(r.Preview);
        EXPECT_EQ(d->Viewer->BackdropMode, pic::TBackdropMode(r.Mode)) << r.Name;
        if (r.Preview) {
            EXPECT_TRUE(!d->Viewer->BackdropPicture || !d->Viewer->BackdropPicture->HasGraphic())
                << "the preview never loads a backdrop";
        }
    }
}

TEST_F(DriverTest, TimerRestsDuringATransitionAndWaitsTheIntervalAfterIt) {
    SetPictures({WritePicture("a.bmp", Solid(40, 30, gfx::RGB(200, 10, 10)))});
    settings::SaverSetting.Transitions.set(118);
    auto d = MakeDriver();
    // Before any tick the timer runs at 100 ms, so the first picture comes soon after start.
    EXPECT_TRUE(d->ShowTimer.Enabled());
    EXPECT_EQ(d->ShowTimer.Interval(), 100u);
    // The tick starts a transition and disables the timer while it runs; it also sets the interval
    // to ImageInterval seconds, here 3 × 1000 = 3000 ms.
    d->ShowTimerTick();
    EXPECT_TRUE(d->Viewer->Running());
    EXPECT_FALSE(d->ShowTimer.Enabled());
    EXPECT_EQ(d->ShowTimer.Interval(), 3000u);
    ASSERT_TRUE(FinishTransition(*d));
    // The end of the transition enables the timer again; pixel (20, 15) lies inside the 40x30
    // picture drawn at the top left of the screen bitmap.
    EXPECT_TRUE(d->ShowTimer.Enabled());
    EXPECT_EQ(d->Viewer->ScreenBitmap.Pixel(20, 15), gfx::RGB(200, 10, 10));

    // An interval of 0 (or below) is a timer that never fires: the show keeps its picture.
    for (int seconds : {0, -5}) {
        // Each tick here still runs a transition to its end; what is checked is the interval left
        // afterwards.
        settings::SaverSetting.ImageInterval = seconds;
        d->ShowTimerTick();
        ASSERT_TRUE(FinishTransition(*d));
        EXPECT_EQ(d->ShowTimer.Interval(), 0u);
    }
}

// A list of pictures as a string: 'g' a picture that loads, 'x' a file that is not a picture,
// 'm' a file that is not there.
struct TSkipCase {
    // Files uses the letters described above; Random sets RandomImage, Rounds sets ShuffleRounds,
    // and Scrambled stores every file through the scramble transform.
    const char* Files;
    bool Random, Rounds, Scrambled;
};

void PrintTo(const TSkipCase& c, std::ostream* os) {
    *os << c.Files << (c.Random ? (c.Rounds ? " shuffled in rounds" : " at random") : " in order")
        << (c.Scrambled ? ", scrambled" : "");
}

class SkipTest : public DriverTest, public ::testing::WithParamInterface<TSkipCase> {};

// The show on a virtual clock for 20 s with pictures 3 s apart: a picture that cannot be shown
// is passed over in the same tick, so the next good one comes one interval after the last
// transition, and a list where nothing loads is tried once per interval and no more.
TEST_P(SkipTest, APictureThatFailsIsPassedOverAtOnce) {
    const TSkipCase& c = GetParam();
    settings::TSaverSetting& s = settings::SaverSetting;
    s.RandomImage = c.Random;
    s.ImageEncrypt = c.Scrambled;
    s.Transitions.set(118);
    settings::ExtraSetting.ShuffleRounds = c.Rounds;
    std::vector<std::string> list, good;
    std::map<std::string, gfx::TColor> colour;
    // Each file is first written as plain.bmp and then scrambled into its listed name or renamed
    // to it; an 'm' skips that step, so its file never exists.
    for (size_t i = 0; c.Files[i]; ++i) {
        std::string name = Path(std::to_string(i) + ".bmp");
        list.push_back(name);
        if (c.Files[i] == 'g') {
            // Each good picture gets its own colour from its index, for example index 0 gives
            // RGB(20, 200, 250) and index 1 gives RGB(60, 200, 210), so the centre pixel shows
            // which file is on screen.
            colour[name] = gfx::RGB(uint8_t(40 * i + 20), 200, uint8_t(250 - 40 * i));
            WritePicture("plain.bmp", Solid(40, 30, colour[name]));
            good.push_back(name);
        } else if (c.Files[i] == 'x') {
            std::ofstream(Path("plain.bmp"), std::ios::binary) << "not a picture";
        } else {
            continue;
        }
        if (c.Scrambled)
            show::UnscrambleFile(Path("plain.bmp"), name);
        else
            fs::rename(Path("plain.bmp"), name);
    }
    SetPictures(list);

    // Timers run on this virtual clock: NextDue gives the time of the next timer due, and
    // AdvanceTo fires what is due up to that time, so 20 s pass without waiting.
    platform::TVirtualClock clock;
    auto d = MakeDriver();
    std::vector<uint64_t> ticks, starts, ends;
    std::vector<int64_t> taken;
    std::vector<std::string> shown;
    // The tick handler is wrapped to record the time of each tick and how many entries it took
    // from the list (the change in PicturesTaken).
    auto tick = std::move(d->ShowTimer.OnTimer);
    d->ShowTimer.OnTimer = [&](platform::ui::TTimer* timer) {
        ticks.push_back(clock.Now64());
        int64_t before = d->PicturesTaken;
        tick(timer);
        taken.push_back(d->PicturesTaken - before);
    };
    bool running = false;
    while (auto due = clock.NextDue()) {
        if (*due > 20000)
            break;
        clock.AdvanceTo(*due);
        // Only changes in Running are recorded: a change to running is a transition start and a
        // change back is its end; other timer events pass.
        if (d->Viewer->Running() == running)
            continue;
        running = !running;
        if (!running) {
            ends.push_back(clock.Now64());
            continue;
        }
        starts.push_back(clock.Now64());
        shown.push_back(d->CurrentPicture);
        const gfx::Bitmap& picture = d->Viewer->Picture().Bitmap();
        // Only a good picture may come on screen, and its centre pixel must match that file's
        // colour.
        ASSERT_TRUE(colour.count(d->CurrentPicture)) << d->CurrentPicture << " came on screen";
        EXPECT_EQ(picture.Pixel(picture.Width() / 2, picture.Height() / 2),
                  colour[d->CurrentPicture]);
    }

    if (good.empty()) {
        EXPECT_TRUE(starts.empty());
        // Tried at the first tick and then once every interval, each entry once a time.
        EXPECT_EQ(ticks, (std::vector<uint64_t>{100, 3100, 6100, 9100, 12100, 15100, 18100}));
        // Each tick tries every entry of the list once, for example 3 tries for "xmx", and the
        // timer stays on for the next interval.
        EXPECT_EQ(taken, std::vector<int64_t>(ticks.size(), int64_t(list.size())));
        EXPECT_TRUE(d->ShowTimer.Enabled());
        EXPECT_FALSE(d->Viewer->Picture().HasGraphic());
        return;
    }
    // The first good picture starts at the first tick, 100 ms, even if entries before it fail.
    ASSERT_GE(starts.size(), 5u);
    EXPECT_EQ(starts.front(), 100u);
    EXPECT_EQ(ticks, starts) << "every tick brings a picture";
    for (size_t k = 1; k < starts.size(); ++k) {
        // Each start comes exactly 3000 ms after the previous end, so failed entries cost no extra
        // interval.
        EXPECT_EQ(starts[k], ends[k - 1] + 3000) << "picture " << k;
        if (good.size() > 1) {
            EXPECT_NE(shown[k], shown[k - 1]);
        }
    }
    // In order, the shown pictures cycle through the good entries: for "gxgmg" that is 0, 2, 4, 0,
    // and so on.
    if (!c.Random) {
        for (size_t k = 0; k < shown.size(); ++k)
            EXPECT_EQ(shown[k], good[k % good.size()]) << "picture " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SkipTest,
    ::testing::Values(TSkipCase{"xgg", false, false, false}, TSkipCase{"mgg", false, false, false},
                      TSkipCase{"gxgmg", false, false, false},
                      TSkipCase{"gxmg", false, false, false}, TSkipCase{"ggx", false, false, false},
                      TSkipCase{"xgg", false, false, true}, TSkipCase{"xmx", false, false, false},
                      TSkipCase{"xgg", true, false, false}, TSkipCase{"xxgxg", true, false, false},
                      TSkipCase{"xxgxg", true, true, false}, TSkipCase{"mxg", true, false, true},
                      TSkipCase{"xmx", true, false, false}, TSkipCase{"xmx", true, true, false}));

// Until a picture loads, the backdrop picture stands in for them: shown once through a
// transition, then left standing while the show keeps trying once an interval.
TEST_F(DriverTest, NothingLoadedYetShowsTheBackdropPicture) {
    // A tile with one red pixel at (0, 0), so tiling can be seen: (4, 4) and (60, 44) map back to
    // the red pixel and (1, 0) to the base colour.
    gfx::Bitmap tile(4, 4, gfx::RGB(10, 20, 30));
    tile.SetPixel(0, 0, gfx::RGB(250, 0, 0));
    settings::TSaverSetting& s = settings::SaverSetting;
    s.Back_Image_Filename = WritePicture("back.bmp", tile);
    s.Back_Image_UseTiled = true;
    s.Transitions.set(118);
    // A file that is not yet a picture; it is replaced by a real one later in the test.
    std::ofstream(Path("a.bmp")) << "not a picture yet";
    SetPictures({Path("a.bmp")});
    auto d = MakeDriver();
    d->ShowTimerTick();
    ASSERT_TRUE(FinishTransition(*d));
    EXPECT_TRUE(d->ShowTimer.Enabled());
    for (auto [x, y] : {std::pair{0, 0}, {4, 4}, {60, 44}, {1, 0}})
        EXPECT_EQ(d->Viewer->ScreenBitmap.Pixel(x, y), tile.Pixel(x % 4, y % 4)) << x << "," << y;
    // ShownPicture stays empty while the backdrop stands in for the pictures.
    EXPECT_EQ(d->ShownPicture(), "");

    // The second tick tries again but starts no transition, and the timer stays on for the next
    // try.
    d->ShowTimerTick();
    EXPECT_FALSE(d->Viewer->Running()) << "the backdrop is shown once";
    EXPECT_TRUE(d->ShowTimer.Enabled());

    // Once the file holds a real picture, the next tick shows it.
    WritePicture("a.bmp", Solid(64, 48, gfx::RGB(0, 200, 0)));
    d->ShowTimerTick();
    ASSERT_TRUE(FinishTransition(*d));
    EXPECT_EQ(d->ShownPicture(), Path("a.bmp"));
    EXPECT_EQ(d->Viewer->ScreenBitmap.Pixel(32, 24), gfx::RGB(0, 200, 0));
}

// The shows of several monitors, each choosing at random: while the list has more pictures
// that load than there are monitors, no two monitors ever show the same picture.
TEST_F(DriverTest, MonitorsAtRandomNeverShowOnePictureTwiceAtOnce) {
    struct TCase {
        int Monitors;
        const char* Files; // 'g' loads, 'x' does not
        bool Rounds;
    };
    // Every case has more good pictures than monitors, for example 3 monitors and 4 good files in
    // "gxggg".
    for (const TCase& c : {TCase{2, "ggg", false}, TCase{2, "ggg", true}, TCase{3, "gggg", false},
                           TCase{3, "gxggg", true}, TCase{2, "gxgg", false}}) {
        std::vector<std::string> list;
        for (size_t i = 0; c.Files[i]; ++i) {
            list.push_back(Path(std::to_string(i) + ".bmp"));
            if (c.Files[i] == 'g')
                WritePicture(std::to_string(i) + ".bmp", Solid(8, 8, gfx::RGB(uint8_t(i), 0, 0)));
            else
                std::ofstream(list.back()) << "not a picture";
        }
        SetPictures(list);
        settings::SaverSetting.RandomImage = true;
        settings::ExtraSetting.ShuffleRounds = c.Rounds;
        std::vector<std::unique_ptr<TRunSkivoscreen>> drivers;
        std::vector<TRunSkivoscreen*> shows;
        for (int m = 0; m < c.Monitors; ++m) {
            drivers.push_back(MakeDriver());
            shows.push_back(drivers.back().get());
        }
        // Links the drivers so that each one's choice takes into account what the others show.
        show::ShareShownPictures(shows);
        for (uint32_t seed : {1u, 7u, 2024u}) {
            platform::RandSeed(seed);
            for (int step = 0; step < 300; ++step) {
                // The monitors' ticks come in no fixed order.
                TRunSkivoscreen& d = *shows[size_t(platform::Random(c.Monitors))];
                // Each step lets one randomly chosen monitor pick its next picture.
                ASSERT_TRUE(d.SelectShowablePicture());
                std::set<std::string> onScreen;
                for (TRunSkivoscreen* other : shows)
                    onScreen.insert(other->ShownPicture());
                // Counts the monitors that have shown something, that is, the ones with a
                // non-empty ShownPicture.
                const size_t started =
                    size_t(std::count_if(shows.begin(), shows.end(),
                                         [](auto* r) { return !r->ShownPicture().empty(); }));
                // onScreen holds "" while some monitor has not started, so one is subtracted in
                // that case; equality then means the started monitors show different pictures. For
                // example, with 3 monitors of which 2 show p and q, onScreen is {"", p, q}, and 3
                // − 1 = 2.
                ASSERT_EQ(onScreen.size() - (started < shows.size() ? 1 : 0), started)
                    << c.Monitors << " monitors, " << c.Files << ", step " << step;
            }
        }
    }
}

// Pictures of the kinds a string names, one file each, in a list: 'p' a portrait, 'l' a
// landscape picture, 'x' a file that is not a picture, 's' a photo stored on its side that
// stands as a portrait, 'w' one stored as a portrait that stands on its side.
std::vector<std::string> WriteKinds(const std::string& dir, const char* kinds) {
    // Upright pictures are 12x16, wide ones are 16x12, and the red channel is 40 times the index;
    // turned kinds go to .jpg with an EXIF block and the others to BMP.
    std::vector<std::string> list;
    for (size_t i = 0; kinds[i]; ++i) {
        const char kind = kinds[i];
        const bool turned = kind == 's' || kind == 'w';
        const std::string path = dir + "/" + std::to_string(i) + (turned ? ".jpg" : ".bmp");
        const bool high = kind == 'p' || kind == 'w';
        const gfx::Bitmap picture =
            Solid(high ? 12 : 16, high ? 16 : 12, gfx::RGB(uint8_t(i * 40), 0, 0));
        if (kind == 'x')
            std::ofstream(path) << "not a picture";
        else if (turned)
            exifpictures::WriteJpegWithApp1(path, picture, exifpictures::ExifBlock(6));
        else
            gfx::SaveBmp(picture, path);
        list.push_back(path);
    }
    return list;
}

// Portrait pairs in order, the list's kinds as WriteKinds takes them; each tick's caption names
// what it shows ("0 + 1": a pair).
TEST_F(DriverTest, PortraitsComeInPairsInTheOrderOfTheList) {
    struct TCase {
        const char* Files;
        bool Pairs;
        int Width, Height; // the control
        std::vector<std::string> Shown;
    };
    // Pairs appear only on the wide 64x48 control and wrap past the end of the list ("ppp" gives 2
    // + 0 next). A landscape picture stays alone ("plp"), 's' pairs as a portrait, 'w' does not,
    // and with pairing off or on a tall or square control each picture comes alone.
    const TCase cases[] = {
        {"pp", true, 64, 48, {"0 + 1", "0 + 1"}},
        {"ppp", true, 64, 48, {"0 + 1", "2 + 0", "1 + 2", "0 + 1"}},
        {"plp", true, 64, 48, {"0", "1", "2 + 0", "1", "2 + 0"}},
        {"pxp", true, 64, 48, {"0", "2 + 0", "2 + 0"}},
        {"llpp", true, 64, 48, {"0", "1", "2 + 3", "0"}},
        {"sp", true, 64, 48, {"0 + 1"}},
        {"pw", true, 64, 48, {"0", "1", "0"}},
        {"pp", false, 64, 48, {"0", "1", "0"}},
        {"pp", true, 48, 64, {"0", "1", "0"}},
        {"pp", true, 48, 48, {"0", "1", "0"}},
    };
    settings::TSaverSetting& s = settings::SaverSetting;
    s.Position = 1;
    s.IncludeFilename = true;
    for (const TCase& c : cases)
        for (bool prefetch : {false, true}) {
            // Each case runs twice, with and without preparing ahead, and must give the same
            // captions both times.
            SCOPED_TRACE(std::string(c.Files) + (c.Pairs ? "" : ", off") + " on " +
                         std::to_string(c.Width) + "x" + std::to_string(c.Height) +
                         (prefetch ? ", prepared ahead" : ""));
            settings::ExtraSetting.Prefetch = prefetch;
            settings::ExtraSetting.PairPortraits = c.Pairs;
            const std::vector<std::string> list = WriteKinds(Dir.string(), c.Files);
            SetPictures(list);
            auto d = MakeDriver();
            // Sets this case's control size in place of the 64x48 that MakeDriver gives.
            d->Viewer->SetBounds(0, 0, c.Width, c.Height);
            std::vector<std::string> shown;
            for (size_t k = 0; k < c.Shown.size(); ++k) {
                ASSERT_TRUE(d->SelectShowablePicture());
                // As at the end of a transition: the next picture is chosen and prepared.
                d->PlanNextPicture();
                shown.push_back(d->Viewer->CaptionText);
                // There is a partner exactly when the caption has a '+', and Shows must report
                // both the picture and any partner as being on screen.
                EXPECT_EQ(d->CurrentPartner.empty(), shown.back().find('+') == std::string::npos);
                EXPECT_TRUE(d->Shows(d->CurrentPicture));
                EXPECT_EQ(d->Shows(d->CurrentPartner), !d->CurrentPartner.empty());
            }
            EXPECT_EQ(shown, c.Shown);
        }
}

// At random, in rounds or not, over many ticks: a pair is two different portraits, a
// landscape picture always comes alone, nothing on screen comes again at the next tick, and
// in rounds every entry comes once per round, the two of a pair counting as two.
TEST_F(DriverTest, PortraitPairsAtRandomAndInRounds) {
    struct TCase {
        const char* Files;
        bool Rounds;
    };
    settings::SaverSetting.RandomImage = true;
    settings::ExtraSetting.PairPortraits = true;
    // Lists with landscape pictures and a broken file check that pairing still holds when not
    // every entry can pair.
    for (const TCase& c : {TCase{"pppp", false}, TCase{"pppp", true}, TCase{"ppp", true},
                           TCase{"pplpl", false}, TCase{"pplpl", true}, TCase{"ppxpl", false}}) {
        SCOPED_TRACE(std::string(c.Files) + (c.Rounds ? " in rounds" : " at random"));
        settings::ExtraSetting.ShuffleRounds = c.Rounds;
        const std::vector<std::string> list = WriteKinds(Dir.string(), c.Files);
        std::set<std::string> portraits;
        for (size_t i = 0; c.Files[i]; ++i)
            if (c.Files[i] == 'p')
                portraits.insert(list[i]);
        SetPictures(list);
        for (uint32_t seed : {1u, 4u, 77u, 8u}) {
            platform::RandSeed(seed);
            // Odd seeds choose the next picture and its partner ahead, as the worker does.
            settings::ExtraSetting.Prefetch = seed % 2 != 0;
            auto d = MakeDriver();
            std::vector<std::string> taken;
            int pairs = 0;
            std::set<std::string> before;
            for (int tick = 0; tick < 120; ++tick) {
                ASSERT_TRUE(d->SelectShowablePicture());
                d->PlanNextPicture();
                const std::set<std::string> now = {d->CurrentPicture, d->CurrentPartner};
                // Nothing of the tick before comes again while others are left.
                if (!c.Rounds) {
                    // Checked only outside rounds; the round check below covers the lists run in
                    // rounds.
                    for (const std::string& p : now)
                        EXPECT_TRUE(p.empty() || !before.count(p)) << p << " twice running";
                }
                before = now;
                taken.push_back(d->CurrentPicture);
                if (d->CurrentPartner.empty())
                    continue;
                ++pairs;
                taken.push_back(d->CurrentPartner);
                EXPECT_NE(d->CurrentPartner, d->CurrentPicture);
                EXPECT_TRUE(portraits.count(d->CurrentPicture) &&
                            portraits.count(d->CurrentPartner))
                    << d->CurrentPicture << " + " << d->CurrentPartner;
            }
            // In 120 ticks more than 10 must be pairs, so pairing really happens at random.
            EXPECT_GT(pairs, 10);
            if (!c.Rounds)
                continue;
            // The taken list is cut into consecutive chunks of the list's size; each chunk must
            // hold every entry once. For example, "ppp" is cut into threes, and a pair adds two
            // entries to a chunk.
            for (size_t r = 0; r + list.size() <= taken.size(); r += list.size())
                EXPECT_EQ(std::set<std::string>(taken.begin() + long(r),
                                                taken.begin() + long(r + list.size())),
                          std::set<std::string>(list.begin(), list.end()))
                    << "round from " << r;
        }
    }
}

using DriverTraceDeathTest = DriverTest;

// The trace variable is read once per process, so the show runs in a child: ten seconds of a
// list where nothing loads leave one line per picture for each of the four tries (at 100 ms,
// then every 3 s), and not one more.
TEST_F(DriverTraceDeathTest, AListWhereNothingLoadsIsTracedOncePerPictureAndInterval) {
    // The threadsafe style starts the child by running the test binary again, so the child reads
    // the trace variable fresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::ofstream(Path("0.jpg")) << "not a picture";
    std::ofstream(Path("2.bmp")) << "not a picture either";
    SetPictures({Path("0.jpg"), Path("1.bmp"), Path("2.bmp")});
    // The child runs this test again from the top, in a folder of its own; the trace file
    // is the parent's.
    const char* inherited = std::getenv("DRIVER_TRACE_FILE");
    // The child runs this body again, so it reuses the path its parent passed down through
    // DRIVER_TRACE_FILE; otherwise the child would write to a path in its own folder.
    const std::string trace = inherited ? inherited : Path("trace.txt");
    ::setenv("DRIVER_TRACE_FILE", trace.c_str(), 1);
    // The list mixes a broken JPEG, a missing BMP and a broken BMP, so each kind of failure leaves
    // its own line.
    EXPECT_EXIT(
        {
            ::setenv("IMAGESAVER_TRACE", trace.c_str(), 1);
            platform::TVirtualClock clock;
            auto d = MakeDriver();
            while (auto due = clock.NextDue()) {
                // Ten virtual seconds hold ticks at 100, 3100, 6100 and 9100 ms, which is four
                // tries.
                if (*due > 10000)
                    break;
                clock.AdvanceTo(*due);
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    ::unsetenv("DRIVER_TRACE_FILE");
    std::ifstream in(trace);
    std::map<std::string, int> lines;
    int total = 0;
    for (std::string line; std::getline(in, line); ++total) {
        // Counts the lines naming each file with its failure; 1.bmp was never written, so its
        // lines say it is missing.
        for (const char* name :
             {"/0.jpg: exception: ", "/1.bmp: no such file", "/2.bmp: exception: "})
            lines[name] += line.find(name) != std::string::npos;
    }
    // Each of the 3 files is traced 4 times, and 3 × 4 = 12 lines in all, so nothing else was
    // traced.
    EXPECT_EQ(lines, (std::map<std::string, int>{{"/0.jpg: exception: ", 4},
                                                 {"/1.bmp: no such file", 4},
                                                 {"/2.bmp: exception: ", 4}}));
    EXPECT_EQ(total, 12);
}

// The show carries on without the backdrop and says nothing; the trace names the file and the
// decoder's complaint.
TEST_F(DriverTraceDeathTest, ABackdropThatCannotLoadLeavesItsTraceLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::ofstream(Path("broken.bmp")) << "not a picture";
    settings::SaverSetting.Back_Image_Filename = Path("broken.bmp");
    settings::SaverSetting.Back_Mode_UseColor = false;
    const char* inherited = std::getenv("DRIVER_TRACE_FILE");
    const std::string trace = inherited ? inherited : Path("trace.txt");
    ::setenv("DRIVER_TRACE_FILE", trace.c_str(), 1);
    // The child's exit code reports whether the backdrop mode fell back to None.
    EXPECT_EXIT(
        {
            ::setenv("IMAGESAVER_TRACE", trace.c_str(), 1);
            auto d = MakeDriver();
            std::exit(d->Viewer->BackdropMode == pic::TBackdropMode::None ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    ::unsetenv("DRIVER_TRACE_FILE");
    std::ifstream in(trace);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The child's folder is its own: the line is known by its ends.
    const size_t line = text.find("backdrop ");
    ASSERT_NE(line, std::string::npos) << text;
    // Takes the text from "backdrop " to the end of that line; the folder part varies, so only the
    // file name and the decoder's message are checked.
    const std::string rest = text.substr(line, text.find('\n', line) - line);
    EXPECT_NE(rest.find("/broken.bmp: exception: "), std::string::npos) << rest;
    EXPECT_NE(rest.find("not a BMP file"), std::string::npos) << rest;
}

// The listed file holds the scrambled bytes of a plain BMP; the driver must unscramble it on load.
TEST_F(DriverTest, ScrambledPictureLoadsThroughAScratchFileThatIsGoneAfterwards) {
    gfx::Bitmap plain = Solid(40, 30, gfx::RGB(10, 20, 250));
    std::string plainPath = WritePicture("plain.bmp", plain);
    std::string listed = Path("holiday.bmp");
    show::UnscrambleFile(plainPath, listed);
    settings::SaverSetting.ImageEncrypt = true;
    settings::SaverSetting.Position = 3;
    settings::SaverSetting.IncludeFilename = true;
    SetPictures({listed});

    // The same picture loaded plainly with the same caption.
    auto reference = MakeDriver();
    // A reference driver loads the plain file directly with the same caption, so its bitmap is
    // what the scrambled load must produce.
    reference->Viewer->CaptionText = "holiday";
    reference->Viewer->LoadPictureFile(plainPath);

    auto d = MakeDriver();
    d->SelectNextPicture();
    // The caption comes from the listed name "holiday", not from the scratch file's name.
    EXPECT_EQ(d->Viewer->CaptionText, "holiday") << "built from the listed name";
    EXPECT_TRUE(d->Viewer->Picture().Bitmap() == reference->Viewer->Picture().Bitmap());
    // The scratch file must be gone afterwards, both with ".bmp" added and without it.
    EXPECT_FALSE(fs::exists(Path("tempimagefile.bmp")));
    EXPECT_FALSE(fs::exists(Path("tempimagefile")));
}

TEST_F(DriverTest, UnreadableScrambledPictureLoadsNothing) {
    settings::SaverSetting.ImageEncrypt = true;
    auto d = MakeDriver();
    // Called directly, a missing scrambled file throws std::runtime_error.
    EXPECT_THROW(d->LoadScrambledPicture(Path("none.bmp")), std::runtime_error);
    // Through the tick the failure is swallowed and the control stays empty.
    SetPictures({Path("none.bmp")});
    // Through a tick the same failure is caught, and the control keeps no picture.
    d->ShowTimerTick();
    EXPECT_FALSE(d->Viewer->Picture().HasGraphic());
}

TEST_F(DriverTest, ScrambleTransformIsItsOwnInverse) {
    std::string original;
    // Every byte value from 0 to 255 occurs once, so each value's transform is checked.
    for (int i = 0; i < 256; ++i)
        original += char(i);
    std::ofstream(Path("in.bin"), std::ios::binary) << original;
    show::UnscrambleFile(Path("in.bin"), Path("once.bin"));
    show::UnscrambleFile(Path("once.bin"), Path("twice.bin"));
    auto read = [&](const std::string& name) {
        std::ifstream f(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    std::string once = read("once.bin");
    ASSERT_EQ(once.size(), 256u);
    // Each byte is XORed with ScrambleMask, so applying the transform twice restores the original.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(uint8_t(once[size_t(i)]), uint8_t(i ^ show::ScrambleMask));
    EXPECT_EQ(read("twice.bin"), original);

    // An empty input gives an empty output, and a target in a folder that does not exist throws
    // std::runtime_error.
    std::ofstream(Path("empty.bin"), std::ios::binary).close();
    show::UnscrambleFile(Path("empty.bin"), Path("empty.out"));
    EXPECT_EQ(fs::file_size(Path("empty.out")), 0u);

    EXPECT_THROW(show::UnscrambleFile(Path("in.bin"), Path("no/such/dir/out.bin")),
                 std::runtime_error);
}

TEST(ScrambledPathTest, ExtensionAndFolderOfTheFileName) {
    struct TRow {
        std::string Path, Ext, Folder;
    };
    // The extension includes its dot, and a dot in a folder name does not count. A backslash also
    // separates folders, a bare name has an empty folder, and ".hidden" counts wholly as the
    // extension.
    for (const TRow& r : {TRow{"/a/b/x.jpg", ".jpg", "/a/b/"}, TRow{"/a.b/x", "", "/a.b/"},
                          TRow{"C:\\p\\x.JPEG", ".JPEG", "C:\\p\\"}, TRow{"x", "", ""},
                          TRow{"/a/.hidden", ".hidden", "/a/"}}) {
        EXPECT_EQ(show::ExtractFileExt(r.Path), r.Ext) << r.Path;
        EXPECT_EQ(show::ExtractFilePath(r.Path), r.Folder) << r.Path;
    }
}

} // namespace
