// The hack's options as xscreensaver's settings page offers and passes them.
#include <gtest/gtest.h>

#include "app/HackOptions.h"
#include "gfx/Draw.h"
#include "settings/MediaLists.h"
#include "settings/SaverSetting.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "support/XTestSupport.h"
#include "support/XscreensaverXml.h"

#include <chrono>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using testsupport::TempFolder;

const std::string OurXml = std::string(IMAGESAVER_SOURCE_DIR) + "/show/xscreensaver/imagesaver.xml";

std::unique_ptr<xss::TElement> ReadXml(const std::string& path) {
    return xss::TReader(testsupport::ReadFile(path)).Document();
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

TEST(XscreensaverDescription, KeepsTheRulesOfXscreensaversOwnAndOffersOnlyOurOptions) {
    // The rules hold for the descriptions xscreensaver ships, so they are its rules.
    int theirs = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/share/xscreensaver/config", ec)) {
        if (e.path().extension() != ".xml")
            continue;
        auto root = ReadXml(e.path().string());
        EXPECT_EQ(Joined(xss::Validate(*root)), "") << e.path();
        ++theirs;
    }
    EXPECT_GT(theirs, 0) << "xscreensaver-data is not installed (scripts/deps.sh)";

    auto ours = ReadXml(OurXml);
    EXPECT_EQ(Joined(xss::Validate(*ours)), "");
    EXPECT_EQ(ours->AttrOr("name"), "imagesaver");
    // Every widget's arguments are options the hack takes.
    std::set<std::string> offered;
    std::function<void(const xss::TElement&)> walk = [&](const xss::TElement& e) {
        for (const char* a : {"arg", "arg-set", "arg-unset"})
            if (e.Attr(a) && e.Tag != "command")
                offered.insert(e.Attr(a)->substr(0, e.Attr(a)->find(' ')));
        for (const auto& c : e.Children)
            walk(*c);
    };
    walk(*ours);
    for (const std::string& o : offered)
        EXPECT_TRUE(app::IsHackOption(o)) << o;
    for (const char* o : {"--pictures", "--interval", "--effect-speed", "--shuffle", "--in-order",
                          "--fit", "--captions", "--no-captions", "--music", "--music-folder"})
        EXPECT_TRUE(offered.count(o)) << o << " is not offered";

    // The validator itself turns away what xscreensaver could not use.
    const std::pair<const char*, const char*> broken[] = {
        {"<screensaver name='a' _label='A'><number id='n' type='slider' arg='--n' _label='N' "
         "low='1' high='5' default='3'/></screensaver>",
         "one %"},
        {"<screensaver name='a' _label='A'><boolean id='b' _label='B' arg-set='--b'/>"
         "<boolean id='b' _label='C' arg-set='--c'/></screensaver>",
         "id used twice"},
        {"<screensaver name='a' _label='A'><knob id='k'/></screensaver>", "unknown tag"},
        {"<screensaver name='a' _label='A'><file id='f' _label='F' arg='--f %' size='3'/>"
         "</screensaver>",
         "unknown attribute size"},
        {"<screensaver name='a' _label='A'><select id='s'><option id='x' _label='X'/>"
         "<option id='y' _label='Y'/></select></screensaver>",
         "more than one option"},
        {"<screensaver name='a' _label='A'><number id='n' type='slider' arg='--n %' _label='N' "
         "low='1' high='5' default='9'/></screensaver>",
         "default outside"},
        {"<screensaver name='a' _label='A'><number id='n' type='spinbutton' arg='--n %' "
         "_low-label='Few' low='1' high='5' default='3'/></screensaver>",
         "needs _label"},
        {"<screensaver name='a' _label='A'><number id='n' type='slider' arg='--n %' low='1' "
         "high='5' default='3'/></screensaver>",
         "needs _label"},
    };
    // ... and lets through what xscreensaver reads: a slider named only at its two ends, and a
    // "%" in an option's arguments, which is passed on as it stands.
    for (const char* sound :
         {"<screensaver name='a' _label='A'><number id='n' type='slider' arg='--n %' "
          "_low-label='Slow' _high-label='Fast' low='1' high='5' default='3'/></screensaver>",
          "<screensaver name='a' _label='A'><select id='s'><option id='x' _label='X'/>"
          "<option id='y' _label='Y' arg-set=\"--text '%A%n%r'\"/></select></screensaver>"})
        EXPECT_EQ(Joined(xss::Validate(*xss::TReader(sound).Document())), "") << sound;
    for (const auto& [xml, says] : broken)
        EXPECT_NE(Joined(xss::Validate(*xss::TReader(xml).Document())).find(says),
                  std::string::npos)
            << xml;
    for (const char* malformed : {"<screensaver><a></screensaver>", "<screensaver a=1/>",
                                  "<screensaver/><screensaver/>", "<screensaver>&</screensaver>"})
        EXPECT_THROW(xss::TReader(malformed).Document(), std::runtime_error) << malformed;
}

// The options on the loaded settings of a saver without a settings file of its own.
class HackSettingOptions : public ::testing::Test {
protected:
    void SetUp() override { settings::LoadSaverData(); }
    std::vector<std::string> Args(std::vector<std::string> rest) {
        rest.insert(rest.begin(), "imagesaver");
        return rest;
    }
    TempFolder Tmp;
    ScopedEnv Home{"HOME", Tmp.MakeDir("home")};
    ScopedEnv Data{"XDG_DATA_HOME", Tmp.Dir() + "share"};
    ScopedEnv Config{"XDG_CONFIG_HOME", Tmp.Dir() + "config"};
};

TEST_F(HackSettingOptions, EachOptionOverridesItsSettingInEitherSpelling) {
    Tmp.Write("pics/a.jpg", "x");
    Tmp.Write("pics/b.gif", "x");
    Tmp.Write("tunes/s.mp3", "x");
    auto& s = settings::SaverSetting;
    app::ApplyHackOptions(
        Args({"--root", "-window-id", "0x20", "--window-id=0x21", "--interval=42", "-effect-speed",
              "1", "--shuffle", "-fit", "stretch", "--no-captions", "-music", "--music-folder",
              Tmp.Dir() + "tunes", "--pictures", Tmp.Dir() + "pics/a.jpg"}));
    EXPECT_EQ(s.ImageInterval, 42);
    EXPECT_EQ(s.EffectSpeed, 1);
    EXPECT_TRUE(s.RandomImage);
    EXPECT_TRUE(s.StetchImage);
    EXPECT_TRUE(s.ForceHide);
    EXPECT_TRUE(s.PlayMusic);
    EXPECT_TRUE(app::HackMusicAsked());
    // The chosen folder stands for its sound files whatever the settings file says.
    EXPECT_EQ(*s.MusicList, settings::TStringList{Tmp.Dir() + "tunes/s.mp3"});
    // A picture chosen in the folder stands for the folder.
    EXPECT_EQ(*s.PictureList,
              (settings::TStringList{Tmp.Dir() + "pics/a.jpg", Tmp.Dir() + "pics/b.gif"}));

    app::ApplyHackOptions(Args({"--in-order", "--fit", "original", "--captions", "--no-music"}));
    EXPECT_FALSE(app::HackMusicAsked());
    EXPECT_FALSE(s.RandomImage);
    EXPECT_FALSE(s.StetchImage);
    EXPECT_FALSE(s.ForceHide);
    EXPECT_EQ(s.Position, 3); // captions asked for, and the settings placed none
    EXPECT_FALSE(s.PlayMusic);

    // Bad values and unknown options leave the settings as they were.
    app::ApplyHackOptions(Args({"--interval", "0", "--effect-speed", "9", "--fit", "huge",
                                "--pictures", Tmp.Dir() + "missing", "--bogus", "--interval"}));
    EXPECT_EQ(s.ImageInterval, 42);
    EXPECT_EQ(s.EffectSpeed, 1);
    EXPECT_FALSE(s.StetchImage);
    EXPECT_EQ(s.PictureList->size(), 2u);
}

TEST_F(HackSettingOptions, WithoutPicturesXscreensaversImageFolderThenTheSamples) {
    // No settings file names pictures here, so the sample pictures show.
    app::ApplyHackOptions(Args({"--root"}));
    ASSERT_FALSE(settings::SaverSetting.PictureList->empty());
    for (const std::string& p : *settings::SaverSetting.PictureList)
        EXPECT_EQ(p.rfind(settings::DataFolder + "sample/", 0), 0u) << p;

    Tmp.Write("home/Photos/2024/beach.jpg", "x");
    Tmp.Write("home/Photos/top.bmp", "x");
    Tmp.Write("home/Photos/.thumbs/t.jpg", "x");
    Tmp.Write("home/.xscreensaver", "# XScreenSaver Preferences File\nmode:\t\trandom\n"
                                    "imageDirectory:\t~/Photos\ngrabDesktopImages: False\n");
    EXPECT_EQ(app::XscreensaverImageDirectory(), Tmp.Dir() + "home/Photos");
    settings::LoadSaverData();
    app::ApplyHackOptions(Args({"--root"}));
    EXPECT_EQ(*settings::SaverSetting.PictureList,
              (settings::TStringList{Tmp.Dir() + "home/Photos/top.bmp",
                                     Tmp.Dir() + "home/Photos/2024/beach.jpg"}));
}

// The hack started the way xscreensaver starts it from its settings page, in a window the
// test makes, under a private X server.
TEST(HackUnderX, ShowsWhatItsSettingsPageChose) {
    xtest::TXvfb x(640, 480);
    xtest::TSaverFolder saver;
    TempFolder tmp;
    // The saver's own settings: another picture, stretched, captioned.
    gfx::Bitmap own(200, 150), chosen(120, 90);
    for (int y = 0; y < 150; ++y)
        for (int xx = 0; xx < 200; ++xx)
            own.SetPixel(xx, y, gfx::RGB(255, 0, 0));
    for (int y = 0; y < 90; ++y)
        for (int xx = 0; xx < 120; ++xx)
            chosen.SetPixel(xx, y, gfx::RGB(uint8_t(xx * 2), uint8_t(y * 2), uint8_t(xx ^ y)));
    gfx::SaveBmp(own, saver.Path("own.bmp"));
    tmp.MakeDir("chosen");
    gfx::SaveBmp(chosen, tmp.Path("chosen/pick.bmp"));
    saver.WriteSettings("[Set]\nStetchImage=1\nImageInterval=60\nPlayMusic=0\n"
                        "[Caption]\nPosition=3\nForceHide=0\nFontSize=30\n" +
                        xtest::OnlyEffects({}) + "[Pictures]\n" + saver.Path("own.bmp") + "=1\n");

    auto xml = ReadXml(OurXml);
    std::vector<std::string> args =
        xss::CommandLine(*xml, {{"pictures", tmp.Path("chosen/pick.bmp")},
                                {"interval", "60"},
                                {"fit", "original"},
                                {"captions", "captions-off"},
                                {"music", "music-off"}});
    // As xscreensaver runs it: the command's --root first, the window in the environment.
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args[0], "--root");
    args.insert(args.begin(), saver.Program());
    std::ostringstream id;
    Window target = x.MakeWindow(40, 30, 400, 300);
    id << "0x" << std::hex << target;
    auto env = saver.Env(x);
    env["XSCREENSAVER_WINDOW"] = id.str();
    xtest::TProcess hack(args, env);
    // The chosen picture at its own size in the middle of the window, nothing written on it.
    int left = 40 + (400 - 120) / 2, top = 30 + (300 - 90) / 2;
    EXPECT_TRUE(xtest::WaitFor([&] {
        return xtest::ShowsWithin(x.Grab(), chosen, {left - 2, top - 2, left + 122, top + 92});
    })) << Joined(args);
    xtest::Settle();
    gfx::Bitmap screen = x.Grab();
    int bright = 0;
    for (int y = 30; y < 330; ++y)
        for (int xx = 40; xx < 440; ++xx)
            if ((xx < left - 2 || xx >= left + 122 || y < top - 2 || y >= top + 92) &&
                screen.Pixel(xx, y) != gfx::RGB(0, 0, 0))
                ++bright;
    EXPECT_EQ(bright, 0) << "a caption or the saver's own picture shows";
    hack.Signal(SIGTERM);
    EXPECT_EQ(hack.WaitExit(), 0);
}

// The pan and zoom is the user's setting and applies in xscreensaver's window as in a show of
// our own: with it the standing picture moves, without it it stays as it was drawn.
TEST(HackUnderX, PansAndZoomsTheStandingPictureWhenTheSettingsSaySo) {
    xtest::TXvfb x(480, 360);
    Window target = x.MakeWindow(20, 20, 400, 300);
    std::ostringstream id;
    id << "0x" << std::hex << target;
    const gfx::Rect area{20, 20, 420, 320};
    auto windowPixels = [&] {
        gfx::Bitmap screen = x.Grab();
        gfx::Bitmap part(area.Width(), area.Height());
        gfx::DrawBitmap(part, -area.Left, -area.Top, screen);
        return part;
    };
    // Fine detail everywhere, so a fraction of a pixel's movement changes many pixels.
    gfx::Bitmap photo(400, 300);
    for (int y = 0; y < 300; ++y)
        for (int xx = 0; xx < 400; ++xx)
            photo.SetPixel(xx, y,
                           gfx::RGB(uint8_t(xx * 37 ^ y * 11), uint8_t(y * 5 + xx),
                                    uint8_t((xx / 3 + y / 3) % 2 ? 230 : 20)));
    for (bool panZoom : {false, true}) {
        SCOPED_TRACE(panZoom ? "PanZoom=1" : "PanZoom=0");
        xtest::TSaverFolder saver;
        gfx::SaveBmp(photo, saver.Path("photo.bmp"));
        saver.WriteSettings("[Set]\nImageInterval=60\nPlayMusic=0\nEffectSpeed=1\n"
                            "[Caption]\nPosition=0\n" +
                            xtest::OnlyEffects({}) + "[Extra]\nPanZoom=" + (panZoom ? "1" : "0") +
                            "\n[Pictures]\n" + saver.Path("photo.bmp") + "=1\n");
        xtest::TProcess hack({saver.Program(), "--window-id", id.str()}, saver.Env(x));
        // Drawn: not the window's own black any more (the photo has no black pixel).
        ASSERT_TRUE(xtest::WaitFor([&] {
            gfx::Bitmap w = windowPixels();
            return w.Pixel(200, 150) != gfx::RGB(0, 0, 0) || w.Pixel(10, 10) != gfx::RGB(0, 0, 0);
        }));
        xtest::Settle();
        const gfx::Bitmap first = windowPixels();
        if (panZoom) {
            EXPECT_TRUE(xtest::WaitFor([&] {
                const gfx::Bitmap now = windowPixels();
                int changed = 0;
                for (int y = 0; y < now.Height(); ++y)
                    for (int xx = 0; xx < now.Width(); ++xx)
                        changed += now.Pixel(xx, y) != first.Pixel(xx, y);
                return changed > 1000;
            })) << "the picture stood still";
        } else {
            EXPECT_TRUE(xtest::Shows(first, photo, 0, 0));
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            EXPECT_EQ(windowPixels(), first) << "the picture moved";
        }
        hack.Signal(SIGTERM);
        EXPECT_EQ(hack.WaitExit(), 0);
    }
}

} // namespace
