// --export on the real program: a small saver of its own, exported headless, and the frames
// read back from the Y4M stream.

#include "gfx/Codecs.h"
#include "show/ExportVideo.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/Tones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>

namespace {

using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempFolder;

const gfx::TColor Red = gfx::RGB(220, 30, 30);
const gfx::TColor Blue = gfx::RGB(30, 40, 210);

// Two pictures of the frame's size with something to see in them: a band of another colour.
gfx::Bitmap Pattern(int w, int h, gfx::TColor base, gfx::TColor band) {
    gfx::Bitmap b(w, h, base);
    for (int y = h / 3; y < h / 2; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.ScanLine(y) + x * 3;
            p[0] = uint8_t(band >> 16);
            p[1] = uint8_t(band >> 8);
            p[2] = uint8_t(band);
        }
    return b;
}

struct TSaver {
    int EffectSpeed = 3;
    int ImageInterval = 1;
    int OnlyStyle = 5; // the one enabled effect; -1: all but the rotations
    std::string Caption = "Position=0\n";
    std::string Extra;                                        // more [Set] lines
    std::string Music;                                        // the [Music] section's lines
    std::string Extras;                                       // the [Extra] section's lines
    std::vector<std::string> Pictures{"red.bmp", "blue.bmp"}; // in pics/
};

class Export : public ::testing::Test {
protected:
    static constexpr int W = 64, H = 48;

    void SetUp() override {
        Tmp.MakeDir("pics");
        gfx::SaveBmp(Pattern(W, H, Red, gfx::RGB(250, 250, 0)), Tmp.Path("pics/red.bmp"));
        gfx::SaveBmp(Pattern(W, H, Blue, gfx::RGB(0, 250, 250)), Tmp.Path("pics/blue.bmp"));
    }

    // The program under a saver's name beside its settings file.
    std::string Install(const TSaver& s) {
        std::string program = Tmp.MakeDir("saver") + "Test";
        std::filesystem::copy_file(IMAGESAVER_BINARY, program,
                                   std::filesystem::copy_options::overwrite_existing);
        // The first of two equal keys counts: the case's own lines come first.
        std::string ini = "[Set]\n" + s.Extra + "ImageInterval=" + std::to_string(s.ImageInterval) +
                          "\nEffectSpeed=" + std::to_string(s.EffectSpeed) +
                          "\nRandomImage=0\nStetchImage=0\nAllowReverseTransition=0\n"
                          "ClearOldImage=0\nBackgroundColor=0\nBack_Mode_UseColor=1\n"
                          "PlayMusic=0\n" +
                          "[Caption]\n" + s.Caption + "[Transitions]\n";
        for (int e = 1; e <= 127; ++e)
            if (s.OnlyStyle >= 0 && e != s.OnlyStyle)
                ini += std::to_string(e * 3) + "=0\n";
        ini += "[Pictures]\n";
        for (const std::string& picture : s.Pictures)
            ini += Tmp.Path("pics/" + picture) + "=1\n";
        if (!s.Music.empty())
            ini += "[Music]\n" + s.Music;
        if (!s.Extras.empty())
            ini += "[Extra]\n" + s.Extras;
        Tmp.Write("saver/Test.002", ini);
        return program;
    }

    RunResult Run(const std::string& program, const std::vector<std::string>& args,
                  std::map<std::string, std::string> env = {}) {
        env.insert({{"HOME", Tmp.MakeDir("home")},
                    {"XDG_CONFIG_HOME", Tmp.Dir() + "config"},
                    {"XDG_RUNTIME_DIR", Tmp.MakeDir("run")}});
        return RunProgram(program, args, env, Tmp.MakeDir("scratch"));
    }

    // The frames of a Y4M file of W x H.
    static std::vector<std::string> Frames(const std::string& y4m, int w = W, int h = H) {
        std::vector<std::string> frames;
        size_t pos = y4m.find('\n');
        const size_t size = size_t(w) * h * 3 / 2;
        while (pos != std::string::npos && pos + 1 < y4m.size()) {
            EXPECT_EQ(y4m.compare(pos + 1, 6, "FRAME\n"), 0);
            frames.push_back(y4m.substr(pos + 7, size));
            pos += 7 + size - 1;
        }
        return frames;
    }

    static std::string I420(const gfx::Bitmap& bgr) {
        show::TI420Frame f;
        f.SetSize(bgr.Width(), bgr.Height());
        show::BgrToI420(bgr, f);
        return std::string(f.Data.begin(), f.Data.end());
    }

    TempFolder Tmp;
};

TEST_F(Export, TheSameSeedWritesTheSameBytes) {
    TSaver s;
    s.OnlyStyle = -1;
    s.Extra = "RandomImage=1\nAllowReverseTransition=1\nRandomPosition=1\n";
    std::string program = Install(s);
    for (const char* name : {"a.y4m", "b.y4m"}) {
        RunResult r = Run(program, {"--export", Tmp.Path(name), "--size", "64x48", "--rounds", "3",
                                    "--seed", "7"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
    }
    std::string a = testsupport::ReadFile(Tmp.Path("a.y4m"));
    std::string b = testsupport::ReadFile(Tmp.Path("b.y4m"));
    ASSERT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == b) << "two runs with one seed differ";
    EXPECT_EQ(a.substr(0, a.find('\n')),
              "YUV4MPEG2 W64 H48 F30:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED");
    // Another seed picks other effects.
    ASSERT_EQ(Run(program, {"--export", Tmp.Path("c.y4m"), "--size", "64x48", "--rounds", "3",
                            "--seed", "8"})
                  .ExitCode,
              0);
    EXPECT_FALSE(a == testsupport::ReadFile(Tmp.Path("c.y4m")));
}

// Every picture the tools write is the same, byte for byte, whichever vector code the
// processor lets them use: the pan and zoom and the colour conversion of --export, and the
// scaled copies, blends and rotations of every effect in --gallery and --render.
TEST_F(Export, ThePlainPathsWriteWhatTheVectorCodeWrites) {
    // Noise, so that every sample weight shows; shapes that leave bars around the pictures, and
    // rows that are no whole number of vector blocks.
    std::mt19937 gen(5);
    const struct {
        const char* Name;
        int W, H;
    } pictures[] = {{"wide.bmp", 91, 50}, {"tall.bmp", 37, 61}};
    for (const auto& p : pictures) {
        gfx::Bitmap noise(p.W, p.H);
        for (int y = 0; y < p.H; ++y)
            for (size_t i = 0; i < noise.Stride(); ++i)
                noise.ScanLine(y)[i] = uint8_t(gen());
        gfx::SaveBmp(noise, Tmp.Path(std::string("pics/") + p.Name));
    }
    const std::string wide = Tmp.Path("pics/wide.bmp"), tall = Tmp.Path("pics/tall.bmp");
    TSaver s;
    s.OnlyStyle = -1;
    s.Pictures = {"wide.bmp", "tall.bmp"};
    s.Extras = "PanZoom=1\n";
    const std::string program = Install(s);
    struct Case {
        std::string Out; // replaces "OUT" in Args
        std::vector<std::string> Args;
    };
    const Case cases[] = {
        {"v.y4m", {"--export", "OUT", "--size", "68x50", "--rounds", "2", "--seed", "4"}},
        {"g.bmp", {"--gallery", "--old", wide, "--new", tall, "--size", "45x35", "--out", "OUT"}},
        {"r.bmp",
         {"--render", "--old", tall, "--new", wide, "--style", "120", "--progress", "37", "--out",
          "OUT"}},
    };
    auto write = [&](const Case& c, const std::string& disable) {
        std::vector<std::string> args = c.Args;
        std::replace(args.begin(), args.end(), std::string("OUT"), Tmp.Path(c.Out));
        RunResult r = Run(program, args, {{"IMAGESAVER_DISABLE", disable}});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return testsupport::ReadFile(Tmp.Path(c.Out));
    };
    for (const Case& c : cases) {
        const std::string vectored = write(c, "");
        ASSERT_GT(vectored.size(), 1000u) << c.Args[0];
        for (const char* disable : {"avx512", "avx2,avx512", "ssse3,avx512", "ssse3,avx2,avx512",
                                    "ssse3,avx2,avx512,direct"})
            EXPECT_TRUE(write(c, disable) == vectored)
                << c.Args[0] << " with IMAGESAVER_DISABLE=" << disable;
    }
}

// The driver's first tick comes at 100 ms and brings red in; a transition of Step 4 takes 25
// frames 30 ms apart, so red is whole at 820 ms, blue's tick comes 1 s later at 1820 ms and its
// transition renders progress 4 (j + 1) at 1820 + 30 j.
TEST_F(Export, AFrameIsTheRenderOfItsMoment) {
    for (int style : {5, 60, 118}) {
        TSaver s;
        s.OnlyStyle = style;
        std::string program = Install(s);
        RunResult r = Run(program, {"--export", Tmp.Path("v.y4m"), "--size", "64x48", "--seconds",
                                    "2.7", "--seed", "1"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        std::vector<std::string> frames = Frames(testsupport::ReadFile(Tmp.Path("v.y4m")));
        ASSERT_EQ(frames.size(), 81u);
        struct Moment {
            int Frame, Progress;
        };
        for (Moment m : {Moment{54, 0}, {55, 4}, {60, 28}, {66, 52}, {75, 92}, {77, 100}}) {
            RunResult render = Run(
                program, {"--render", "--old", Tmp.Path("pics/red.bmp"), "--new",
                          Tmp.Path("pics/blue.bmp"), "--style", std::to_string(style), "--progress",
                          std::to_string(m.Progress), "--step", "4", "--out", Tmp.Path("r.bmp")});
            ASSERT_EQ(render.ExitCode, 0) << render.Err;
            EXPECT_TRUE(frames[size_t(m.Frame)] == I420(gfx::LoadBmp(Tmp.Path("r.bmp"))))
                << "style " << style << ", frame " << m.Frame << ", progress " << m.Progress;
        }
        // Before the first tick the screen is the background colour.
        EXPECT_TRUE(frames[2] == I420(gfx::Bitmap(W, H, 0)));
    }
}

// A run of rounds ends when the driver would take the first picture of the next round in:
// 100 ms + per picture (steps - 1) x Delay + ImageInterval; frames are 1/fps apart from 0.
TEST_F(Export, TheFrameCountFollowsIntervalEffectSpeedAndRate) {
    struct Case {
        int Speed, Interval;
        std::vector<std::string> Args;
        size_t Frames;
    };
    const Case cases[] = {
        {3, 1, {}, 107},                               // 100 + 2 (24 x 30 + 1000) = 3540 ms
        {1, 2, {"--fps", "25"}, 103},                  // 100 + 2 (9 x 1 + 2000) = 4118 ms
        {5, 1, {"--fps", "10", "--rounds", "2"}, 160}, // 100 + 4 (99 x 30 + 1000) = 15980 ms
        {2, 1, {"--fps", "24"}, 66},                   // 100 + 2 (16 x 20 + 1000) = 2740 ms
        {3, 1, {"--seconds", "2.5"}, 75},
    };
    for (const Case& c : cases) {
        TSaver s;
        s.EffectSpeed = c.Speed;
        s.ImageInterval = c.Interval;
        std::string program = Install(s);
        std::vector<std::string> args{"--export", Tmp.Path("n.y4m"), "--size", "32x24"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        RunResult r = Run(program, args);
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(Frames(testsupport::ReadFile(Tmp.Path("n.y4m")), 32, 24).size(), c.Frames)
            << "EffectSpeed " << c.Speed;
    }
    // The same show as PNG frames, one file per frame.
    TSaver s;
    std::string program = Install(s);
    ASSERT_EQ(Run(program, {"--export", Tmp.Path("png/"), "--size", "32x24"}).ExitCode, 0);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Tmp.Path("png")))
        files += entry.path().extension() == ".png";
    EXPECT_EQ(files, 107u);
    EXPECT_EQ(gfx::LoadBmp(Tmp.Path("pics/red.bmp")).Width(), W); // fixture sanity
}

// A picture that cannot be loaded takes no time of the video: wherever it stands in the list,
// the export is the one of the list without it, byte for byte.
TEST_F(Export, APictureThatCannotBeLoadedIsPassedOver) {
    TSaver s;
    std::string program = Install(s);
    ASSERT_EQ(
        Run(program, {"--export", Tmp.Path("ref.y4m"), "--size", "32x24", "--seed", "3"}).ExitCode,
        0);
    const std::string reference = testsupport::ReadFile(Tmp.Path("ref.y4m"));
    ASSERT_EQ(Frames(reference, 32, 24).size(), 107u);
    const std::string ini = testsupport::ReadFile(Tmp.Path("saver/Test.002"));
    const std::string head = ini.substr(0, ini.find("[Pictures]")) + "[Pictures]\n";
    const std::string red = Tmp.Path("pics/red.bmp") + "=1\n",
                      blue = Tmp.Path("pics/blue.bmp") + "=1\n",
                      junk = Tmp.Write("pics/junk.jpg", "not a picture") + "=1\n";
    for (const std::string& pictures : {junk + red + blue, red + junk + blue, red + blue + junk}) {
        Tmp.Write("saver/Test.002", head + pictures);
        RunResult r =
            Run(program, {"--export", Tmp.Path("v.y4m"), "--size", "32x24", "--seed", "3"});
        ASSERT_EQ(r.ExitCode, 0) << pictures << r.Err;
        EXPECT_TRUE(testsupport::ReadFile(Tmp.Path("v.y4m")) == reference) << pictures;
    }
    // With nothing that loads, a backdrop picture is no show to export.
    s.Extra = "Back_Mode_UseColor=0\nBack_Image_UseTiled=1\nBack_Image_Filename=" +
              Tmp.Path("pics/red.bmp") + "\n";
    program = Install(s);
    const std::string withBackdrop = testsupport::ReadFile(Tmp.Path("saver/Test.002"));
    Tmp.Write("saver/Test.002",
              withBackdrop.substr(0, withBackdrop.find("[Pictures]")) + "[Pictures]\n" + junk);
    RunResult none = Run(program, {"--export", Tmp.Path("n.y4m"), "--size", "32x24"});
    EXPECT_EQ(none.ExitCode, 2) << none.Err;
    EXPECT_NE(none.Err.find("could be shown"), std::string::npos) << none.Err;
}

// White caption pixels (luma above any the pictures have) by position.
std::vector<bool> CaptionMask(const std::string& frame) {
    std::vector<bool> mask;
    for (int i = 0; i < 64 * 48; ++i)
        mask.push_back(uint8_t(frame[size_t(i)]) > 225);
    return mask;
}

bool Any(const std::vector<bool>& v) {
    return std::find(v.begin(), v.end(), true) != v.end();
}

TEST_F(Export, CaptionsComeWithTheirPictures) {
    TSaver s;
    s.Caption = "Position=4\nForceHide=0\nIncludeFilename=1\nFilepath=0\nFileExt=0\n"
                "IncludeAdditionalText=0\nFontName=DejaVu Sans\nFontSize=8\nFontColor=16777215\n"
                "FontBold=1\n";
    std::string program = Install(s);
    ASSERT_EQ(Run(program, {"--export", Tmp.Path("c.y4m"), "--size", "64x48", "--seconds", "2.9"})
                  .ExitCode,
              0);
    std::vector<std::string> frames = Frames(testsupport::ReadFile(Tmp.Path("c.y4m")));
    ASSERT_EQ(frames.size(), 87u);
    EXPECT_FALSE(Any(CaptionMask(frames[2]))) << "no picture yet, no caption";
    std::vector<bool> red = CaptionMask(frames[30]);
    EXPECT_TRUE(Any(red));
    EXPECT_EQ(CaptionMask(frames[54]), red) << "red stands with its caption";
    std::vector<bool> blue = CaptionMask(frames[80]);
    EXPECT_TRUE(Any(blue));
    EXPECT_NE(blue, red) << "blue brings its own caption";

    s.Caption = "Position=0\n";
    program = Install(s);
    ASSERT_EQ(Run(program, {"--export", Tmp.Path("c.y4m"), "--size", "64x48", "--seconds", "2.9"})
                  .ExitCode,
              0);
    frames = Frames(testsupport::ReadFile(Tmp.Path("c.y4m")));
    EXPECT_FALSE(Any(CaptionMask(frames[30])) || Any(CaptionMask(frames[80])));
}

TEST_F(Export, BadInputIsOneLineAndNoFile) {
    struct Case {
        std::string Pictures; // the [Pictures] section; empty: the two fixtures
        std::vector<std::string> Args;
        std::string Out, Says;
    };
    const std::string junk = Tmp.Write("pics/junk.jpg", "not a picture") + "=1\n";
    const Case cases[] = {
        {"-", {}, "out.y4m", "no pictures"},
        {junk, {}, "out.y4m", "could be shown"},
        {"", {}, "nofolder/out.y4m", "does not exist"},
        {"", {}, "pics/red.bmp/out.y4m", "does not exist"},
        {"", {}, "out.avi", "must end in"},
        {"", {"--size", "8x8"}, "out.y4m", "--size width"},
        {"", {"--size", "99999x480"}, "out.y4m", "--size width"},
        {"", {"--size", "65x48"}, "out.y4m", "even"},
        {"", {"--size", "64"}, "out.y4m", "WIDTHxHEIGHT"},
        {"", {"--fps", "0"}, "out.y4m", "--fps"},
        {"", {"--seconds", "-1"}, "out.y4m", "--seconds"},
        {"", {"--seconds", "2", "--rounds", "2"}, "out.y4m", "cannot both"},
        {"", {"--colour", "red"}, "out.y4m", "unknown argument"},
    };
    for (const Case& c : cases) {
        TSaver s;
        std::string program = Install(s);
        if (!c.Pictures.empty()) {
            std::string ini = testsupport::ReadFile(Tmp.Path("saver/Test.002"));
            ini = ini.substr(0, ini.find("[Pictures]")) + "[Pictures]\n" +
                  (c.Pictures == "-" ? "" : c.Pictures);
            Tmp.Write("saver/Test.002", ini);
        }
        std::vector<std::string> args{"--export", Tmp.Path(c.Out)};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        RunResult r = Run(program, args);
        EXPECT_EQ(r.ExitCode, 2) << c.Out << " " << c.Says;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        EXPECT_FALSE(std::filesystem::exists(Tmp.Path(c.Out))) << c.Out;
        for (const auto& entry : std::filesystem::directory_iterator(Tmp.Dir()))
            EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos)
                << entry.path();
    }
}

// A PCM WAV file of a tone.
std::string Wav(double seconds, int rate, int channels) {
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += char((v >> (8 * i)) & 0xFF);
        return s;
    };
    std::string data;
    int samples = int(seconds * rate);
    for (int i = 0; i < samples; ++i) {
        int16_t v = int16_t(8000 * std::sin(2 * 3.14159265 * 440 * i / rate));
        for (int c = 0; c < channels; ++c)
            data += le(uint16_t(v), 2);
    }
    return "RIFF" + le(uint32_t(36 + data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) +
           le(uint32_t(channels), 2) + le(uint32_t(rate), 4) +
           le(uint32_t(rate * channels * 2), 4) + le(uint32_t(channels * 2), 2) + le(16, 2) +
           "data" + le(uint32_t(data.size()), 4) + data;
}

TEST_F(Export, AnMp4HasTheShowsSizeRateLengthAndMusic) {
    if (show::FindProgram("ffmpeg").empty() || show::FindProgram("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg is not installed";
    Tmp.Write("music/one.wav", Wav(0.8, 44100, 2));
    Tmp.Write("music/two.wav", Wav(0.5, 22050, 1));
    TSaver s;
    s.Extra = "PlayMusic=1\nLoopMusic=1\n";
    s.Music = Tmp.Path("music/one.wav") + "=1\n" + Tmp.Path("music/two.wav") + "=1\n";
    std::string program = Install(s);
    RunResult r =
        Run(program, {"--export", Tmp.Path("show.mp4"), "--fps", "25", "--size", "64x48"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // 3540 ms of show at 25 frames a second: 89 frames.
    const std::string probe = Tmp.Path("probe.txt");
    std::string cmd = "ffprobe -v error -show_entries stream=codec_type,width,height,r_frame_rate,"
                      "nb_frames,duration -of default=noprint_wrappers=1 '" +
                      Tmp.Path("show.mp4") + "' > '" + probe + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string info = testsupport::ReadFile(probe);
    EXPECT_NE(info.find("codec_type=video"), std::string::npos) << info;
    EXPECT_NE(info.find("width=64\nheight=48"), std::string::npos) << info;
    EXPECT_NE(info.find("r_frame_rate=25/1"), std::string::npos) << info;
    EXPECT_NE(info.find("nb_frames=89"), std::string::npos) << info;
    EXPECT_NE(info.find("codec_type=audio"), std::string::npos) << info;
    // Both streams last the show's 3.56 s: the looped music is cut at the video's end.
    size_t at = 0;
    int durations = 0;
    while ((at = info.find("duration=", at)) != std::string::npos) {
        at += 9;
        double d = std::stod(info.substr(at));
        EXPECT_NEAR(d, 3.56, 0.1) << info;
        ++durations;
    }
    EXPECT_EQ(durations, 2) << info;

    // Without ffmpeg on the path: one line saying what to install, and no file.
    RunResult none =
        RunProgram(program, {"--export", Tmp.Path("none.mp4"), "--size", "64x48"},
                   {{"PATH", Tmp.MakeDir("empty-path")}, {"HOME", Tmp.MakeDir("home")}},
                   Tmp.MakeDir("scratch"));
    EXPECT_EQ(none.ExitCode, 2);
    EXPECT_NE(none.Err.find("install"), std::string::npos) << none.Err;
    EXPECT_FALSE(std::filesystem::exists(Tmp.Path("none.mp4")));
}

// A music folder gives the video its sound when the settings let a folder stand for its
// files; music the export cannot use is named in one line, and the video is written anyway.
TEST_F(Export, MusicFromAFolderOrAOneLineNoteWhenNoneCanBeUsed) {
    if (show::FindProgram("ffmpeg").empty() || show::FindProgram("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg is not installed";
    Tmp.Write("tunes/a.wav", Wav(0.6, 44100, 2));
    Tmp.Write("tunes/deeper/b.wav", Wav(0.6, 22050, 1));
    Tmp.Write("tunes/notes.txt", "not music");
    Tmp.Write("broken/fake.wav", "not a sound file at all");
    const std::string note = "none of the saver's music can be played";
    struct TCase {
        std::string Music, Extras;
        bool Audio;
        const char* Says; // the one line on stderr; nullptr: nothing said
    } cases[] = {
        {Tmp.Path("tunes/") + "=1\n", "MusicFolders=1\nIncludeSubfolders=1\n", true, nullptr},
        {Tmp.Path("tunes/") + "=1\n", "", false, "MusicFolders=1"},
        {Tmp.Path("broken/fake.wav") + "=1\n/gone/song.mp3=1\n", "", false, note.c_str()},
        {Tmp.Path("broken/") + "=1\n", "MusicFolders=1\n", false, note.c_str()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Music + c.Extras);
        TSaver s;
        s.Extra = "PlayMusic=1\nLoopMusic=1\n";
        s.Music = c.Music;
        s.Extras = c.Extras;
        std::string program = Install(s);
        const std::string out = Tmp.Path("show.mp4");
        std::filesystem::remove(out);
        RunResult r = Run(program, {"--export", out, "--size", "64x48", "--seconds", "1"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        if (c.Says) {
            EXPECT_EQ(r.Err.rfind("imagesaver: " + note, 0), 0u) << r.Err;
            EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
            EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        } else {
            EXPECT_EQ(r.Err, "");
        }
        const std::string probe = Tmp.Path("probe.txt");
        std::string cmd = "ffprobe -v error -show_entries stream=codec_type -of csv=p=0 " +
                          testsupport::Quote(out) + " > " + testsupport::Quote(probe);
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(testsupport::ReadFile(probe), c.Audio ? "video\naudio\n" : "video\n");
    }
}

// The sound of an export's first audio stream: mono 16-bit samples at 44100 Hz.
std::vector<int16_t> ExportedSound(const std::string& video, const std::string& raw) {
    std::string cmd = "ffmpeg -v error -y -i " + testsupport::Quote(video) +
                      " -vn -ac 1 -ar 44100 -f s16le " + testsupport::Quote(raw);
    if (std::system(cmd.c_str()) != 0)
        return {};
    std::string bytes = testsupport::ReadFile(raw);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// An MP3 in the music list is decoded by our decoder library (the trace says so and ffmpeg
// gets a WAV), and the video carries its tone at the right pitch and length; without the
// library ffmpeg decodes it, with a line in the trace. No temporary file stays behind.
TEST_F(Export, AnMp3IsDecodedByTheLibraryWithFfmpegAsFallback) {
    if (show::FindProgram("ffmpeg").empty() || show::FindProgram("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg is not installed";
    Tmp.MakeDir("music");
    ASSERT_TRUE(testsupport::MakeTone(Tmp.Path("music/tone.mp3"), 880, 1.2));
    TSaver s;
    s.Extra = "PlayMusic=1\nLoopMusic=0\nRandomMusic=0\n";
    s.Music = Tmp.Path("music/tone.mp3") + "=1\n";
    std::string program = Install(s);
    std::string bin = IMAGESAVER_BINARY;
    const std::string library = Tmp.Path("saver/libmpegdll.so");
    std::filesystem::copy_file(bin.substr(0, bin.find_last_of('/') + 1) + "libmpegdll.so", library);

    struct TCase {
        bool Library;
        const char* TraceHas;
        const char* TraceLacks;
    } cases[] = {{true, "through the MPEG decoder library", "cannot be loaded"},
                 {false, "cannot be loaded", "through the MPEG decoder library"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Library ? "with the library" : "without it");
        if (!c.Library)
            std::filesystem::remove(library);
        const std::string out = Tmp.MakeDir("out") + "show.mp4";
        const std::string trace = Tmp.Path("trace.txt");
        std::filesystem::remove(out);
        std::filesystem::remove(trace);
        RunResult r = RunProgram(
            program, {"--export", out, "--fps", "25", "--size", "64x48", "--seconds", "2"},
            {{"HOME", Tmp.MakeDir("home")},
             {"XDG_CONFIG_HOME", Tmp.Dir() + "config"},
             {"XDG_RUNTIME_DIR", Tmp.MakeDir("run")},
             {"IMAGESAVER_TRACE", trace}},
            Tmp.MakeDir("scratch"));
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        std::string log = testsupport::ReadFile(trace);
        EXPECT_NE(log.find(c.TraceHas), std::string::npos) << log;
        EXPECT_EQ(log.find(c.TraceLacks), std::string::npos) << log;
        // Only the video is left in its folder: the decoded WAV went with the export.
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(Tmp.Path("out")))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"show.mp4"});

        std::vector<int16_t> sound = ExportedSound(out, Tmp.Path("sound.raw"));
        // The audio lasts the video's 2 s (the music is padded with silence to its end).
        EXPECT_NEAR(sound.size() / 44100.0, 2.0, 0.08);
        ASSERT_GT(sound.size(), 44100u * 19 / 10);
        // 880 Hz from 0.2 s to 1.0 s: 1408 sign changes; a wrong rate moves the pitch.
        int crossings = 0;
        for (size_t i = 44100 / 5 + 1; i < 44100; ++i)
            crossings += (sound[i - 1] < 0) != (sound[i] < 0);
        EXPECT_NEAR(crossings, 1408, 20);
        // The tone ends at 1.2 s: silence from 1.35 s on.
        int loudest = 0;
        for (size_t i = 44100 * 135 / 100; i < sound.size(); ++i)
            loudest = std::max(loudest, std::abs(int(sound[i])));
        EXPECT_LT(loudest, 300);
    }
}

TEST(ExportColour, TheVectorConversionMatchesTheFormula) {
    std::mt19937 gen(3);
    for (int w : {2, 8, 14, 16, 18, 34, 66}) {
        gfx::Bitmap bgr(w, 4, 0);
        for (int y = 0; y < 4; ++y)
            for (int i = 0; i < w * 3; ++i)
                bgr.ScanLine(y)[i] = uint8_t(gen());
        show::TI420Frame f;
        f.SetSize(w, 4);
        show::BgrToI420(bgr, f);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = bgr.ScanLine(y) + x * 3;
                int expected = ((66 * p[2] + 129 * p[1] + 25 * p[0] + 128) >> 8) + 16;
                ASSERT_EQ(f.Y()[y * w + x], expected) << w << " " << x << "," << y;
            }
        // Chroma from the sums of each 2 x 2 block.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                int b = 0, g = 0, r = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const uint8_t* p = bgr.ScanLine(2 * y + dy) + (2 * x + dx) * 3;
                        b += p[0];
                        g += p[1];
                        r += p[2];
                    }
                ASSERT_EQ(f.U()[y * (w / 2) + x], ((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
                ASSERT_EQ(f.V()[y * (w / 2) + x], ((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
            }
        // Pure colours at their standard limited-range values.
        gfx::Bitmap white(w, 2, gfx::RGB(255, 255, 255)), black(w, 2, 0);
        f.SetSize(w, 2);
        show::BgrToI420(white, f);
        EXPECT_EQ(f.Y()[0], 235);
        EXPECT_EQ(f.U()[0], 128);
        show::BgrToI420(black, f);
        EXPECT_EQ(f.Y()[w - 1], 16);
        EXPECT_EQ(f.V()[0], 128);
    }
}

} // namespace
