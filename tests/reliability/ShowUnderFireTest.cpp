// The show on a picture folder that changes under it, and on hostile settings: it keeps going
// on what remains and never blocks. Headless driver and picture control; the ticks are called
// directly instead of waiting for the show's interval.
#include "gfx/Codecs.h"
#include "platform/IniFile.h"
#include "platform/MainThread.h"
#include "platform/Random.h"
#include "settings/MediaLists.h"
#include "settings/SaverSetting.h"
#include "show/FullscreenFormP.h"
#include "show/ScrambledPicture.h"
#include "support/JpegWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Ends the test program with a message when a step takes longer than any step should: a show
// that blocks would otherwise hang the suite until its time-out.
class Watchdog {
public:
    explicit Watchdog(int seconds)
        : FThread([this, seconds] {
              const auto end = Clock::now() + std::chrono::seconds(seconds);
              while (!FDone && Clock::now() < end)
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              if (!FDone) {
                  std::fprintf(stderr, "the show blocked: step %s did not end\n", FStep.load());
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        FDone = true;
        FThread.join();
    }
    void Step(const char* what) { FStep = what; }

private:
    std::atomic<bool> FDone{false};
    std::atomic<const char*> FStep{"start"};
    std::thread FThread;
};

class ShowUnderFire : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetMainThread();
        platform::RandSeed(99);
        settings::TSaverSetting& s = settings::SaverSetting;
        s = settings::TSaverSetting{};
        s.PictureList = std::make_shared<settings::TStringList>();
        s.TempImageFile = Tmp.Path("tempimagefile");
        s.ImageInterval = 1;
        s.EffectSpeed = 1;
        for (int e = 1; e <= 127; ++e)
            s.Transitions.set(size_t(e));
    }

    std::unique_ptr<show::TRunSkivoscreen> MakeDriver() {
        auto d = std::make_unique<show::TRunSkivoscreen>(nullptr, false);
        d->Viewer->SetBounds(0, 0, 48, 32);
        d->ShowTimer.SetEnabled(false);
        return d;
    }

    // One tick of the show and the transition it started, served to its end. Returns the
    // colour in the middle of the picture the control then holds.
    gfx::TColor Tick(show::TRunSkivoscreen& d) {
        d.Viewer->Delay = 0;
        d.ShowTimerTick();
        d.ShowTimer.SetEnabled(false);
        while (d.Viewer->Running())
            platform::WaitForMessages(1);
        const gfx::Bitmap& b = d.Viewer->Picture().Bitmap();
        return b.Width() > 0 ? b.Pixel(b.Width() / 2, b.Height() / 2) : gfx::TColor(0xFFFFFFFF);
    }

    testsupport::TempFolder Tmp;
};

// Colours whose JPEG encoding comes back close enough to tell them apart.
bool Near(gfx::TColor a, gfx::TColor b) {
    return std::abs(gfx::GetRValue(a) - gfx::GetRValue(b)) < 24 &&
           std::abs(gfx::GetGValue(a) - gfx::GetGValue(b)) < 24 &&
           std::abs(gfx::GetBValue(a) - gfx::GetBValue(b)) < 24;
}

TEST_F(ShowUnderFire, PicturesChangingUnderTheShowLeaveItGoingOnWhatRemains) {
    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "scrambled pictures" : "plain pictures");
        settings::SaverSetting.ImageEncrypt = scrambled;
        const std::string root = Tmp.MakeDir(scrambled ? "scrambled" : "plain");
        const std::string second =
            Tmp.MakeDir(std::string(scrambled ? "scrambled" : "plain") + "/second");
        // Name -> colour; the first four change under the show, the rest stay.
        const std::vector<std::pair<std::string, gfx::TColor>> pictures = {
            {root + "removed.bmp", gfx::RGB(250, 0, 0)},
            {root + "junk.jpg", gfx::RGB(0, 250, 0)},
            {root + "unreadable.bmp", gfx::RGB(0, 0, 250)},
            {second + "gone-with-folder.jpg", gfx::RGB(250, 250, 0)},
            {root + "stays.bmp", gfx::RGB(0, 250, 250)},
            {root + "stays.jpg", gfx::RGB(250, 0, 250)},
        };
        auto& list = *settings::SaverSetting.PictureList;
        list.clear();
        for (const auto& [path, colour] : pictures) {
            const gfx::Bitmap b(40, 30, colour);
            const std::string plain = scrambled ? Tmp.Path("plain-copy") : path;
            if (path.ends_with(".jpg"))
                testsupport::WriteJpeg(plain, b, 95, true);
            else
                gfx::SaveBmp(b, plain);
            if (scrambled)
                show::UnscrambleFile(plain, path);
            list.push_back(path);
        }
        auto d = MakeDriver();
        Watchdog watchdog(60);
        std::set<size_t> shownBefore;
        for (int i = 0; i < 12; ++i) {
            const gfx::TColor c = Tick(*d);
            for (size_t k = 0; k < pictures.size(); ++k)
                if (Near(c, pictures[k].second))
                    shownBefore.insert(k);
        }
        EXPECT_EQ(shownBefore.size(), pictures.size()) << "every picture is shown at first";

        watchdog.Step("changes");
        fs::remove(pictures[0].first);
        std::ofstream(pictures[1].first, std::ios::binary | std::ios::trunc)
            << std::string(3000, '\x5a');
        // Root reads files whatever their mode bits; a folder in the file's place is unreadable
        // as a picture for anyone.
        ::chmod(pictures[2].first.c_str(), 0);
        if (::geteuid() == 0) {
            fs::remove(pictures[2].first);
            fs::create_directory(pictures[2].first);
        }
        fs::remove_all(second);

        watchdog.Step("ticks after the changes");
        std::map<size_t, int> shownAfter;
        gfx::TColor last = 0;
        for (int i = 0; i < 24; ++i) {
            const gfx::TColor c = Tick(*d);
            for (size_t k = 0; k < pictures.size(); ++k)
                if (Near(c, pictures[k].second))
                    ++shownAfter[k];
            last = c;
        }
        (void)last;
        // A picture that went away is not loaded again: the control keeps what it had, which
        // is one of the pictures still there.
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(shownAfter.count(k), 0u) << pictures[k].first;
        EXPECT_GT(shownAfter[4], 0);
        EXPECT_GT(shownAfter[5], 0);
        EXPECT_FALSE(fs::exists(Tmp.Path("tempimagefile.bmp")));
        EXPECT_FALSE(fs::exists(Tmp.Path("tempimagefile.jpg")));
    }
}

// Settings that name devices, a pipe, a huge sparse file, a folder of 100,000 files, a folder
// that links back to itself and a list of 100,000 entries: the lists load and the show goes on
// without blocking. Times are measured and reported, never asserted.
TEST_F(ShowUnderFire, HostileSettingsNeitherBlockStartUpNorTheShow) {
    using namespace settings;
    const std::string dir = Tmp.MakeDir("hostile");
    const std::string big = Tmp.MakeDir("hostile/big");
    for (int i = 0; i < 100000; ++i) {
        const std::string name = big + "p" + std::to_string(i) + (i % 2 ? ".jpg" : ".txt");
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_EQ(::mkfifo((dir + "pipe.jpg").c_str(), 0644), 0);
    {
        int fd = ::open((dir + "sparse.jpg").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(4) << 30), 0);
        ::close(fd);
    }
    fs::create_directory_symlink(dir + "loop-self", dir + "loop-self");
    fs::create_directory(dir + "loop-real");
    fs::create_directory_symlink("..", dir + "loop-real/up");
    const std::string good = dir + "good.bmp";
    gfx::SaveBmp(gfx::Bitmap(20, 10, gfx::RGB(10, 200, 30)), good);
    const std::string goodScrambled = dir + "good-scrambled.bmp";
    show::UnscrambleFile(good, goodScrambled);

    std::string text = "[Pictures]\n/dev/zero=1\n/dev/urandom=1\n" + dir + "pipe.jpg=1\n" + dir +
                       "sparse.jpg=1\n" + big + "=1\n" + dir + "loop-self/=1\n" + dir +
                       "loop-real/up/=1\n" + good + "=1\n";
    for (int i = 0; i < 100000; ++i)
        text += dir + "missing" + std::to_string(i) + ".jpg=1\n";
    text += "[Set]\nImageInterval=1\nEffectSpeed=1\n";
    ProgramDir = dir;
    DataFolder = dir;
    SettingsFileName = Tmp.Write("Saver.002", text);
    SettingsIni = std::make_unique<platform::TIniFile>(SettingsFileName);
    ScratchList = ResetList(nullptr);

    Watchdog watchdog(120);
    watchdog.Step("start-up");
    const auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    LoadMediaSection("Pictures", *SaverSetting.PictureList);
    LoadSettings();
    const double startUp = std::chrono::duration<double>(Clock::now() - start).count();
    // Wall time depends on what else the machine runs; processor time is the program's own.
    std::printf("start-up with hostile settings: %.3f s (%.3f s of processor time), %zu "
                "pictures listed\n",
                startUp, cpuSeconds() - cpuStart, SaverSetting.PictureList->size());
    RecordProperty("StartUpMilliseconds", int(startUp * 1000));
    EXPECT_FALSE(SaverSetting.PictureList->empty());

    for (bool scrambled : {false, true}) {
        SaverSetting.ImageEncrypt = scrambled;
        // The hostile entries and the good picture, each reached in turn.
        auto& list = *SaverSetting.PictureList;
        list = {"/dev/zero", "/dev/urandom", dir + "pipe.jpg", dir + "sparse.jpg",
                scrambled ? goodScrambled : good};
        auto d = MakeDriver();
        watchdog.Step(scrambled ? "scrambled show" : "show");
        const auto showStart = Clock::now();
        for (int i = 0; i < 10; ++i)
            Tick(*d);
        std::printf("%s: 10 ticks over the hostile entries in %.3f s\n",
                    scrambled ? "scrambled" : "plain",
                    std::chrono::duration<double>(Clock::now() - showStart).count());
        EXPECT_TRUE(d->Viewer->Picture().HasGraphic()) << "the good picture is shown";
    }
    SettingsIni.reset();
}

} // namespace
