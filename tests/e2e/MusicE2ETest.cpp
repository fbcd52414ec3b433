// The show's music heard through a private sound server: the real program plays its list into
// a null sink whose monitor the test records.
#include <gtest/gtest.h>

#include "support/Tones.h"
#include "support/XTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace xtest;

namespace {

constexpr int Rate = 44100;

// A PulseAudio server of the test's own with one null sink "rec", anonymous clients allowed.
class TPulse {
public:
    explicit TPulse(const fs::path& dir) : FDir(dir) {
        fs::create_directories(FDir / "run");
        fs::create_directories(FDir / "home");
        FServer.Start(
            {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--system=false",
             "--use-pid-file=false", "--disallow-exit", "--log-level=error",
             "--load=module-null-sink sink_name=rec",
             "--load=module-native-protocol-unix auth-anonymous=1 socket=" + Socket()},
            {{"XDG_RUNTIME_DIR", (FDir / "run").string()}, {"HOME", (FDir / "home").string()}});
        Up = WaitFor(
            [&] {
                std::string cmd = "PULSE_SERVER=unix:" + Socket() + " pactl info >/dev/null 2>&1";
                return std::system(cmd.c_str()) == 0;
            },
            10000);
    }
    std::string Socket() const { return (FDir / "run" / "native").string(); }
    std::string Server() const { return "unix:" + Socket(); }

    bool Up = false;

private:
    fs::path FDir;
    TProcess FServer; // ended (by its id) when the test ends
};

// Mono 16-bit samples of a WAV file that parec is still writing.
std::vector<int16_t> ReadSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), {});
    size_t at = data.find("data");
    if (at == std::string::npos || data.size() < at + 8)
        return {};
    std::vector<int16_t> samples((data.size() - at - 8) / 2);
    if (samples.empty())
        return samples;
    std::memcpy(samples.data(), data.data() + at + 8, samples.size() * 2);
    return samples;
}

// One letter per 100 ms window: '.' silence, 'L' a low tone, 'H' a high tone, told apart by
// their zero crossings per sounding sample (440 Hz gives about 88 a full window, 880 Hz about
// 176), so a window that a tone only partly fills is still told right.
std::string Classify(const std::vector<int16_t>& s, size_t from = 0) {
    const size_t window = Rate / 10;
    std::string out;
    for (size_t w = from; w + window <= s.size(); w += window) {
        size_t sounding = 0;
        int crossings = 0;
        for (size_t i = w; i < w + window; ++i) {
            sounding += std::abs(int(s[i])) >= 300;
            if (i > w && (s[i - 1] < 0) != (s[i] < 0))
                ++crossings;
        }
        if (sounding < window / 4) {
            out += '.';
            continue;
        }
        double perWindow = double(crossings) * double(window) / double(sounding);
        out += perWindow < 130 ? 'L' : 'H';
    }
    return out;
}

class E2EMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed beside the program, where it looks first.
        std::string bin = IMAGESAVER_BINARY;
        fs::copy_file(bin.substr(0, bin.find_last_of('/') + 1) + "libmpegdll.so",
                      Saver.Path("libmpegdll.so"));
        gfx::SaveBmp(gfx::Bitmap(64, 48), Saver.Path("black.bmp"));
    }

    // extras: the lines of an [Extra] section.
    void WriteSettings(const std::vector<std::string>& music, bool loop,
                       const std::string& extras = "") {
        std::string text = "[Set]\nImageInterval=60\nEffectSpeed=1\nPlayMusic=1\nRandomMusic=0\n"
                           "LoopMusic=" +
                           std::string(loop ? "1" : "0") + "\n" + OnlyEffects({}) + "[Pictures]\n" +
                           Saver.Path("black.bmp") + "=1\n[Music]\n";
        for (const std::string& m : music)
            text += m + "=1\n";
        if (!extras.empty())
            text += "[Extra]\n" + extras;
        Saver.WriteSettings(text);
    }

    // The processes whose sound reaches the server now, one entry per stream.
    std::vector<pid_t> SoundingProcesses(const TPulse& pulse) const {
        std::string list = Saver.Path("sink-inputs.txt");
        std::string cmd = "PULSE_SERVER=" + pulse.Server() + " pactl list sink-inputs > '" + list +
                          "' 2>/dev/null";
        std::vector<pid_t> pids;
        if (std::system(cmd.c_str()) != 0)
            return pids;
        std::ifstream in(list);
        std::string line;
        const std::string key = "application.process.id = \"";
        while (std::getline(in, line))
            if (size_t at = line.find(key); at != std::string::npos)
                pids.push_back(pid_t(std::atol(line.c_str() + at + key.size())));
        return pids;
    }

    std::unique_ptr<TProcess> StartShow(const std::string& pulseServer) {
        auto env = Saver.Env(X);
        env["PULSE_SERVER"] = pulseServer;
        return std::make_unique<TProcess>(std::vector<std::string>{Saver.Program(), "/s"}, env);
    }

    std::unique_ptr<TProcess> Record(const TPulse& pulse, const std::string& file) {
        return std::make_unique<TProcess>(
            std::vector<std::string>{"parec", "-d", "rec.monitor", "--file-format=wav",
                                     "--rate=44100", "--channels=1", "--format=s16le",
                                     "--latency-msec=20", file},
            std::map<std::string, std::string>{{"PULSE_SERVER", pulse.Server()}});
    }

    // Waits until the recording holds a high tone followed by windows windows of anything
    // else (the list played through, then silence); false after 20 s.
    static bool WaitPastLastHigh(const std::string& rec, size_t windows) {
        return WaitFor(
            [&] {
                std::string heard = Classify(ReadSamples(rec));
                size_t h = heard.rfind('H');
                return h != std::string::npos && heard.size() > h + windows;
            },
            20000);
    }

    TXvfb X{640, 480};
    TSaverFolder Saver;
};

TEST_F(E2EMusicTest, TheListPlaysInOrderThenFallsSilent) {
    TPulse pulse(Saver.Dir() / "pulse");
    ASSERT_TRUE(pulse.Up) << "the private sound server did not start";
    std::string low = Saver.Path("low.mp3"), high = Saver.Path("high.wav");
    ASSERT_TRUE(testsupport::MakeTone(low, 440, 1.2));
    ASSERT_TRUE(testsupport::MakeTone(high, 880, 1.2));
    WriteSettings({low, high}, false);
    std::string rec = Saver.Path("rec.wav");
    auto recorder = Record(pulse, rec);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto show = StartShow(pulse.Server());
    // Both files, the poll's second of lateness at most between them, then silence.
    ASSERT_TRUE(WaitPastLastHigh(rec, 15)) << Classify(ReadSamples(rec));
    EXPECT_TRUE(show->Running()) << "the show must outlive its music";
    std::string heard = Classify(ReadSamples(rec));
    size_t firstLow = heard.find('L'), lastLow = heard.rfind('L');
    size_t firstHigh = heard.find('H'), lastHigh = heard.rfind('H');
    ASSERT_NE(firstLow, std::string::npos) << heard;
    EXPECT_LT(lastLow, firstHigh) << heard;
    EXPECT_GE(lastLow - firstLow + 1, 10u) << heard; // about 1.2 s each
    EXPECT_GE(lastHigh - firstHigh + 1, 10u) << heard;
    EXPECT_LE(firstHigh - lastLow, 25u) << heard; // the poll, the drain and a device opening
    EXPECT_EQ(heard.find_first_not_of('.', lastHigh + 1), std::string::npos) << heard;
    X.XDo("key space");
    EXPECT_EQ(show->WaitExit(), 0);
}

TEST_F(E2EMusicTest, AKeyEndingTheShowStopsTheSoundAtOnce) {
    TPulse pulse(Saver.Dir() / "pulse");
    ASSERT_TRUE(pulse.Up) << "the private sound server did not start";
    std::string tone = Saver.Path("long.mp3");
    ASSERT_TRUE(testsupport::MakeTone(tone, 440, 20));
    WriteSettings({tone}, true);
    std::string rec = Saver.Path("rec.wav");
    auto recorder = Record(pulse, rec);
    auto show = StartShow(pulse.Server());
    ASSERT_TRUE(WaitFor(
        [&] { return Classify(ReadSamples(rec)).find("LLLLL") != std::string::npos; }, 20000))
        << "no sound came";
    size_t atKey = ReadSamples(rec).size();
    X.XDo("key space");
    EXPECT_EQ(show->WaitExit(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    // From 300 ms after the key on, nothing is heard.
    std::string after = Classify(ReadSamples(rec), atKey + Rate * 3 / 10);
    EXPECT_GE(after.size(), 5u);
    EXPECT_EQ(after.find_first_not_of('.'), std::string::npos) << after;
}

TEST_F(E2EMusicTest, PreviewAndHackModePlayNothing) {
    TPulse pulse(Saver.Dir() / "pulse");
    ASSERT_TRUE(pulse.Up) << "the private sound server did not start";
    std::string low = Saver.Path("low.mp3"), high = Saver.Path("high.wav");
    ASSERT_TRUE(testsupport::MakeTone(low, 440, 3));
    ASSERT_TRUE(testsupport::MakeTone(high, 880, 3));
    for (const std::string& first : {low, high}) {
        WriteSettings({first}, true);
        for (const char* mode : {"/p", "-window-id"}) {
            SCOPED_TRACE(std::string(mode) + " " + first);
            Window parent = X.MakeWindow(0, 0, 320, 240);
            std::string rec = Saver.Path(std::to_string(parent) + ".wav");
            auto recorder = Record(pulse, rec);
            ASSERT_TRUE(WaitFor([&] { return ReadSamples(rec).size() > Rate / 5; }));
            size_t from = ReadSamples(rec).size();
            auto env = Saver.Env(X);
            env["PULSE_SERVER"] = pulse.Server();
            TProcess run({Saver.Program(), mode, std::to_string(parent)}, env);
            std::this_thread::sleep_for(std::chrono::milliseconds(2000));
            EXPECT_TRUE(run.Running());
            // Two seconds of the run recorded, all of it silence.
            ASSERT_TRUE(WaitFor([&] { return ReadSamples(rec).size() >= from + 2 * Rate; }));
            std::string heard = Classify(ReadSamples(rec), from);
            EXPECT_EQ(heard.find_first_not_of('.'), std::string::npos) << heard;
        }
    }
}

TEST_F(E2EMusicTest, AFolderOfMusicPlaysItsFilesInNameOrderSubfoldersAfter) {
    TPulse pulse(Saver.Dir() / "pulse");
    ASSERT_TRUE(pulse.Up) << "the private sound server did not start";
    fs::create_directories(Saver.Dir() / "tunes" / "later");
    ASSERT_TRUE(testsupport::MakeTone(Saver.Path("tunes/b low.mp3"), 440, 1.2));
    ASSERT_TRUE(testsupport::MakeTone(Saver.Path("tunes/later/a high.wav"), 880, 1.2));
    std::ofstream(Saver.Path("tunes/cover.jpg")) << "not music";
    WriteSettings({Saver.Path("tunes/")}, false, "MusicFolders=1\nIncludeSubfolders=1\n");
    std::string rec = Saver.Path("rec.wav");
    auto recorder = Record(pulse, rec);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto show = StartShow(pulse.Server());
    ASSERT_TRUE(WaitPastLastHigh(rec, 10)) << Classify(ReadSamples(rec));
    // The folder's own file first, then the subfolder's; the picture is never played.
    std::string heard = Classify(ReadSamples(rec));
    size_t lastLow = heard.rfind('L'), firstHigh = heard.find('H');
    ASSERT_NE(lastLow, std::string::npos) << heard;
    EXPECT_LT(lastLow, firstHigh) << heard;
    EXPECT_GE(heard.rfind('H') - firstHigh + 1, 10u) << heard;
    X.XDo("key space");
    EXPECT_EQ(show->WaitExit(), 0);
}

TEST_F(E2EMusicTest, TheHackPlaysWhenAskedAndOnlyOneHackOfADisplayDoes) {
    TPulse pulse(Saver.Dir() / "pulse");
    ASSERT_TRUE(pulse.Up) << "the private sound server did not start";
    std::string tone = Saver.Path("long.mp3");
    ASSERT_TRUE(testsupport::MakeTone(tone, 440, 20));
    WriteSettings({tone}, true);
    auto env = Saver.Env(X);
    env["PULSE_SERVER"] = pulse.Server();
    auto hack = [&](int x) {
        Window w = X.MakeWindow(x, 0, 300, 200);
        return std::make_unique<TProcess>(
            std::vector<std::string>{Saver.Program(), "-window-id", std::to_string(w), "--music"},
            env);
    };
    std::string rec = Saver.Path("rec.wav");
    auto recorder = Record(pulse, rec);
    auto first = hack(0);
    ASSERT_TRUE(WaitFor(
        [&] { return Classify(ReadSamples(rec)).find("LLLLL") != std::string::npos; }, 20000))
        << "the hack with --music plays nothing";
    ASSERT_TRUE(WaitFor([&] { return SoundingProcesses(pulse).size() == 1; }));
    // A second hack on the same display (xscreensaver's next screen) stays silent.
    auto second = hack(320);
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    EXPECT_TRUE(second->Running());
    EXPECT_EQ(SoundingProcesses(pulse), std::vector<pid_t>{first->Pid()});
    // When the first ends, the second takes the music over.
    first->Signal(SIGTERM);
    EXPECT_EQ(first->WaitExit(), 0);
    EXPECT_TRUE(WaitFor(
        [&] { return SoundingProcesses(pulse) == std::vector<pid_t>{second->Pid()}; }, 10000))
        << "the second hack did not take the music over";
    size_t from = ReadSamples(rec).size();
    ASSERT_TRUE(WaitFor([&] { return ReadSamples(rec).size() >= from + Rate; }));
    EXPECT_NE(Classify(ReadSamples(rec), from).find("LLLLL"), std::string::npos);
    second->Signal(SIGTERM);
    EXPECT_EQ(second->WaitExit(), 0);
}

TEST_F(E2EMusicTest, WithoutASoundServerTheShowRunsSilently) {
    std::string low = Saver.Path("low.mp3"), high = Saver.Path("high.wav");
    ASSERT_TRUE(testsupport::MakeTone(low, 440, 0.5));
    ASSERT_TRUE(testsupport::MakeTone(high, 880, 0.5));
    WriteSettings({low, high}, true);
    auto show = StartShow("unix:" + Saver.Path("no-server-here"));
    // The picture comes as ever, the list goes round in silence, and a key ends it all.
    ASSERT_TRUE(WaitFor([&] { return X.Grab().Width() > 0 && show->Running(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(show->Running());
    X.XDo("key space");
    EXPECT_EQ(show->WaitExit(), 0);
}

} // namespace
