// The next picture prepared on a worker: the same pixels as loading on the tick, used only
// for the same file unchanged and the same preparation, and the show the same with it.

#include "picture/Prefetch.h"
#include "gfx/Codecs.h"
#include "picture/Skivoscreen.h"
#include "platform/MainThread.h"
#include "platform/Random.h"
#include "settings/ExtraSettings.h"
#include "settings/SaverSetting.h"
#include "show/FullscreenFormP.h"
#include "support/ExifPictures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>

using namespace exifpictures;

namespace {

class PrefetchTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetMainThread(); }
    void TearDown() override { settings::ExtraSetting = settings::TExtraSetting{}; }

    // A control the size of a small screen, fitting as the show does.
    static void Screen(pic::TSkivoscreen& c) {
        c.SetAutoSize(false);
        c.SetBounds(0, 0, 64, 48);
        c.FitToControl = true;
        c.Color = RGB(10, 20, 30);
    }

    testsupport::TempFolder Folder;
};

TEST_F(PrefetchTest, PreparedPictureIsTheOneTheTickWouldLoad) {
    const std::string jpeg = Folder.Path("side.jpg");
    WriteJpegWithApp1(jpeg, Quarters(96, 64), ExifBlock(6));
    const std::string bmp = Folder.Path("small.bmp");
    gfx::SaveBmp(Quarters(20, 10), bmp);
    for (const std::string& path : {jpeg, bmp}) {
        pic::TSkivoscreen plain, ahead;
        Screen(plain);
        Screen(ahead);
        plain.LoadPictureFile(path);
        pic::TPrefetcher prefetcher;
        ahead.Prefetcher = &prefetcher;
        prefetcher.Request(ahead.PrefetchKeyFor(path));
        ahead.LoadPictureFile(path);
        EXPECT_TRUE(ahead.Picture().Bitmap() == plain.Picture().Bitmap()) << path;
        EXPECT_TRUE(ahead.ContentRect == plain.ContentRect) << path;
        // Handed out once: a second take finds nothing.
        EXPECT_FALSE(prefetcher.Take(ahead.PrefetchKeyFor(path)).has_value());
    }
}

// A large photo fitted as it decodes comes out as fitting it once decoded would have it:
// upright or turned by its EXIF orientation, decoded at full scale or smaller first.
TEST_F(PrefetchTest, FittedWhileDecodingAsOnceDecoded) {
    gfx::Bitmap photo(1600, 1200);
    for (int y = 0; y < photo.Height(); ++y)
        for (int x = 0; x < photo.Width(); ++x)
            photo.SetPixel(x, y,
                           RGB(uint8_t(x * 255 / 1600), uint8_t((x * 7) ^ (y * 3)), uint8_t(y)));
    const std::string upright = Folder.Path("upright.jpg"), turned = Folder.Path("turned.jpg");
    WriteJpegWithApp1(upright, photo, {});
    WriteJpegWithApp1(turned, photo, ExifBlock(6));
    const gfx::TColor color = RGB(10, 20, 30);
    for (const std::string& path : {upright, turned})
        for (bool fast : {false, true}) {
            SCOPED_TRACE(path + (fast ? ", decoded smaller" : ""));
            pic::TLoadOptions options;
            options.FastJpegDecode = fast;
            const gfx::Bitmap expected = pic::FitDecodedPicture(
                pic::DecodePictureFile(path, options, color, 1300, 900), 1300, 900, false, color);
            const pic::TDecodedPicture fitted =
                pic::DecodeFittedPicture(path, options, color, 1300, 900, false);
            EXPECT_TRUE(fitted.Fitted);
            EXPECT_TRUE(fitted.Picture == expected);
        }
}

TEST_F(PrefetchTest, UsedOnlyForTheSameUnchangedFileAndPreparation) {
    const std::string path = Folder.Path("p.jpg");
    pic::TSkivoscreen control;
    Screen(control);
    const pic::TPrefetchKey key = control.PrefetchKeyFor(path);
    pic::TPrefetcher prefetcher;

    WriteJpegWithApp1(path, Quarters(96, 64), {});
    prefetcher.Request(key);
    EXPECT_TRUE(prefetcher.Take(key).has_value());

    // Another file, another size, another orientation choice: not this picture.
    const struct {
        const char* Name;
        pic::TPrefetchKey Other;
    } others[] = {
        {"file", {Folder.Path("q.jpg"), key.Options, key.Color, 64, 48, false}},
        {"size", {path, key.Options, key.Color, 65, 48, false}},
        {"enlarge", {path, key.Options, key.Color, 64, 48, true}},
        {"colour", {path, key.Options, 0, 64, 48, false}},
        {"orientation", {path, {.AutoOrient = false}, key.Color, 64, 48, false}},
        {"colour management", {path, {.ColorManagement = false}, key.Color, 64, 48, false}},
        {"display profile", {path, {.DisplayProfile = {1, 2, 3}}, key.Color, 64, 48, false}},
    };
    for (const auto& o : others) {
        prefetcher.Request(key);
        EXPECT_FALSE(prefetcher.Take(o.Other).has_value()) << o.Name;
    }

    // The file changed after the worker read it.
    prefetcher.Request(key);
    while (!prefetcher.Idle())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    WriteJpegWithApp1(path, Quarters(48, 32), {});
    EXPECT_FALSE(prefetcher.Take(key).has_value());

    // Missing and broken files leave the tick to load (and fail) as before.
    std::filesystem::remove(path);
    prefetcher.Request(key);
    EXPECT_FALSE(prefetcher.Take(key).has_value());
    WriteBytes(path, Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 2});
    prefetcher.Request(key);
    EXPECT_FALSE(prefetcher.Take(key).has_value());
}

gfx::Bitmap Grain(int w, int h) {
    gfx::Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y,
                       gfx::RGB(uint8_t(x * 37 + y * 11), uint8_t(x * y * 5), uint8_t(y * 53)));
    return b;
}

// Also with portraits shown in pairs, both of a pair prepared ahead for the whole screen and
// fitted again into their halves where those need them smaller.
TEST_F(PrefetchTest, ShowShowsTheSamePicturesWithAndWithoutIt) {
    for (bool pairs : {false, true}) {
        SCOPED_TRACE(pairs ? "portrait pairs" : "one picture a tick");
        settings::SaverSetting = settings::TSaverSetting{};
        settings::SaverSetting.PictureList = std::make_shared<settings::TStringList>();
        settings::SaverSetting.TempImageFile = Folder.Path("tempimagefile");
        settings::SaverSetting.ImageInterval = 3;
        settings::SaverSetting.EffectSpeed = 1;
        settings::SaverSetting.Transitions.set(118);
        settings::ExtraSetting.PairPortraits = pairs;
        for (int i = 0; i < 3; ++i) {
            std::string path = Folder.Path((pairs ? "q" : "p") + std::to_string(i) + ".jpg");
            // Orientations 1, 4 and 7; the last one's picture is stored on its side. Fitting
            // twice would show in the fine grain of the portraits.
            const gfx::Bitmap picture = !pairs  ? Quarters(96 - 16 * i, 64)
                                        : i < 2 ? Grain(48 - 8 * i, 64)
                                                : Grain(64, 40);
            WriteJpegWithApp1(path, picture, ExifBlock(1 + 3 * i));
            settings::SaverSetting.PictureList->push_back(path);
        }
        // Without the setting, with it, and the first picture alone prepared as a shown
        // window does it (whatever the setting); a prepared picture's partner comes with it.
        const struct {
            bool Prefetch, First;
            int Hits;
        } modes[] = {{false, false, 0}, {true, false, 4}, {false, true, 1}, {true, true, 5}};
        std::vector<gfx::Bitmap> shown[std::size(modes)];
        for (size_t m = 0; m < std::size(modes); ++m) {
            settings::ExtraSetting.Prefetch = modes[m].Prefetch;
            platform::RandSeed(5);
            show::TRunSkivoscreen driver(nullptr, false);
            driver.Viewer->SetBounds(0, 0, 64, 48);
            if (modes[m].First)
                driver.PrepareFirstPicture();
            int paired = 0;
            for (int tick = 0; tick < 5; ++tick) {
                auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                // The timer's calls: the first picture's ticks wait while it is being prepared.
                const int taken = driver.PicturesTaken;
                do
                    driver.ShowTimerTick();
                while (driver.PicturesTaken == taken && std::chrono::steady_clock::now() < end);
                while (driver.Viewer->Running() && std::chrono::steady_clock::now() < end)
                    platform::WaitForMessages(5);
                ASSERT_FALSE(driver.Viewer->Running());
                shown[m].push_back(driver.Viewer->Picture().Bitmap());
                paired += !driver.CurrentPartner.empty();
            }
            EXPECT_EQ(paired, pairs ? 5 : 0) << "mode " << m;
            if (modes[m].Hits > 0) {
                ASSERT_NE(driver.Viewer->Prefetcher, nullptr);
                EXPECT_EQ(driver.Viewer->Prefetcher->Hits(), modes[m].Hits) << "mode " << m;
                EXPECT_EQ(driver.PreparedPartners(), pairs ? modes[m].Hits : 0) << "mode " << m;
            }
        }
        for (size_t m = 1; m < std::size(modes); ++m) {
            ASSERT_EQ(shown[0].size(), shown[m].size());
            for (size_t i = 0; i < shown[0].size(); ++i)
                EXPECT_TRUE(shown[0][i] == shown[m][i]) << "mode " << m << ", tick " << i;
        }
    }
}

} // namespace
