// --check on the real program: a saver of its own with pictures and music of every kind of
// fault, and what the check says of each file.

#include "gfx/Codecs.h"
#include "support/JpegWriter.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/Tones.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using testsupport::RunProgram;
using testsupport::RunResult;

// Each test installs its own copy of the built program as a saver named Test in a temporary
// folder. It runs that copy with its home and XDG folders inside the same temporary folder, so the
// check reads no settings but the ones written here, and then matches the report line by line.
class Check : public ::testing::Test {
protected:
    // The program as the saver Test beside its settings file and the MPEG decoder library.
    std::string Install(const std::string& sections) {
        // IMAGESAVER_BINARY is the built program's path. The MPEG decoder library is taken from
        // the same directory, found by cutting that path after its last '/'.
        const std::string dir = Tmp.MakeDir("saver"), bin = IMAGESAVER_BINARY;
        fs::copy_file(bin, dir + "Test", fs::copy_options::overwrite_existing);
        fs::copy_file(bin.substr(0, bin.find_last_of('/') + 1) + "libmpegdll.so",
                      dir + "libmpegdll.so", fs::copy_options::overwrite_existing);
        // The settings file is named after the copied program. PlayMusic=1 is set so that the
        // [Music] entries are checked too. The caller's sections follow [Set].
        Tmp.Write("saver/Test.002", "[Set]\nPlayMusic=1\n" + sections);
        return dir + "Test";
    }
    RunResult Run(const std::string& program, const std::vector<std::string>& args) {
        // HOME and the XDG config and runtime folders point into Tmp, and the run gets a scratch
        // folder of its own, so no real user's files take part.
        return RunProgram(program, args,
                          {{"HOME", Tmp.MakeDir("home")},
                           {"XDG_CONFIG_HOME", Tmp.Dir() + "config"},
                           {"XDG_RUNTIME_DIR", Tmp.MakeDir("run")}},
                          Tmp.MakeDir("scratch"));
    }
    // The line of the report that names path.
    static std::string LineOf(const std::string& report, const std::string& path) {
        // The first line that holds a space followed by the path wins. A path that begins another
        // listed path can therefore match that other path's line if it comes first.
        std::istringstream in(report);
        for (std::string line; std::getline(in, line);)
            if (line.find(" " + path) != std::string::npos)
                return line;
        // An empty string means no line names the path; the switched-off entry check further down
        // depends on this.
        return {};
    }

    testsupport::TempFolder Tmp;
};

// Builds one file for each kind of fault: a good file, a misnamed file, a cut file, a missing
// file, a missing folder and a web address. Both tables below say what the report must say of
// each.
TEST_F(Check, NamesEachFileThatCannotBeUsedAndWhy) {
    Tmp.MakeDir("m");
    gfx::SaveBmp(gfx::Bitmap(8, 8, gfx::RGB(1, 2, 3)), Tmp.Path("good.bmp"));
    testsupport::WriteJpeg(Tmp.Path("good.jpg"), gfx::Bitmap(8, 8, gfx::RGB(9, 9, 9)), 90, false);
    Tmp.Write("junk.jpg", "not a picture");
    // Only the first 40 bytes of a valid BMP are kept. The header is still there and the pixels
    // are not, so the expected report is a read failure rather than "not a picture".
    Tmp.Write("cut.bmp", testsupport::ReadFile(Tmp.Path("good.bmp")).substr(0, 40));
    Tmp.Write("notes.txt", "x");
    ASSERT_TRUE(testsupport::MakeTone(Tmp.Path("m/tone.wav"), 440, 0.2));
    ASSERT_TRUE(testsupport::MakeTone(Tmp.Path("m/tone.mp3"), 440, 0.3));
    Tmp.Write("m/junk.ogg", "not music");
    // A file with the MP3 extension holding 4000 'x' bytes and no audio at all.
    Tmp.Write("m/junk.mp3", std::string(4000, 'x'));
    struct TRow {
        std::string Path, Says; // Says empty: the file is fine
    };
    // For the faults whose wording comes from a decoder, only the start of the message is fixed;
    // the decoder's own reason may follow it.
    const TRow pictures[] = {
        {Tmp.Path("good.bmp"), ""},
        {Tmp.Path("good.jpg"), ""},
        {Tmp.Path("junk.jpg"), "cannot be read: Not a JPEG file"},
        {Tmp.Path("cut.bmp"), "cannot be read: "},
        {Tmp.Path("notes.txt"), "not a picture this saver shows"},
        {Tmp.Path("gone.jpg"), "no such file"},
        {Tmp.Path("nofolder/"), "no such folder"},
        {"https://example.com/a.jpg", "a web address"},
    };
    const TRow music[] = {
        {Tmp.Path("m/tone.wav"), ""},
        {Tmp.Path("m/tone.mp3"), ""},
        {Tmp.Path("m/junk.ogg"), "cannot be played: "},
        {Tmp.Path("m/junk.mp3"), "cannot be played: "},
    };
    // off.jpg is listed with =0 and is never created. It must leave no line in the report and must
    // not count in the totals.
    std::string sections = "[Pictures]\n" + Tmp.Path("off.jpg") + "=0\n";
    for (const TRow& r : pictures)
        sections += r.Path + "=1\n";
    sections += "[Music]\n";
    for (const TRow& r : music)
        sections += r.Path + "=1\n";
    const std::string program = Install(sections);

    RunResult r = Run(program, {"--check"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    // Both tables go through one loop, each seen as a span of the same row type.
    for (const auto& rows : {std::span<const TRow>(pictures), std::span<const TRow>(music)}) {
        for (const TRow& row : rows) {
            const std::string line = LineOf(r.Out, row.Path);
            if (row.Says.empty()) {
                // A fine file gives exactly two spaces, "ok", seven spaces and the path. That
                // prefix is 11 characters, the same width as "  PROBLEM  ", so the paths line up.
                EXPECT_EQ(line, "  ok       " + row.Path) << r.Out;
            } else {
                // rfind with position 0 only tests whether the line starts with this text.
                EXPECT_EQ(line.rfind("  PROBLEM  " + row.Path + ": " + row.Says, 0), 0u)
                    << line << "\n"
                    << r.Out;
                // The decoder's reason without the file name a second time.
                EXPECT_EQ(line.find(row.Path, 12), std::string::npos) << line;
            }
        }
    }
    EXPECT_EQ(LineOf(r.Out, Tmp.Path("off.jpg")), "") << "an entry switched off is not used";
    // There are 8 picture rows and only good.bmp and good.jpg can be shown, giving 2 of 8. Only
    // tone.wav and tone.mp3 can be played, giving 2 of 4. The switched-off off.jpg is in neither
    // count.
    EXPECT_NE(r.Out.find("\nTotal: 2 of 8 pictures can be shown, 2 of 4 music files can be "
                         "played.\n"),
              std::string::npos)
        << r.Out;

    // --verbose is not an option --check takes here; the run is expected to end with the usage
    // error code 2.
    EXPECT_EQ(Run(program, {"--check", "--verbose"}).ExitCode, 2);
}

// A long list shows its problems and how many more are fine, unless every file is asked for;
// a saver with no picture that can be shown fails the check.
TEST_F(Check, LongListsShowTheirProblemsAndNothingShowableFails) {
    // 25 good bitmaps are written, each with its own red value, followed by one junk entry, so the
    // list is long enough to be summarised.
    std::string sections = "[Pictures]\n";
    for (int i = 0; i < 25; ++i) {
        std::string name = "p" + std::to_string(i) + ".bmp";
        gfx::SaveBmp(gfx::Bitmap(4, 4, gfx::RGB(uint8_t(i), 0, 0)), Tmp.Path(name));
        sections += Tmp.Path(name) + "=1\n";
    }
    Tmp.Write("junk.bmp", "not a picture");
    sections += Tmp.Path("junk.bmp") + "=1\n";
    const std::string program = Install(sections);
    struct TRow {
        std::vector<std::string> Args;
        size_t OkLines;
        bool Summary;
    };
    // Plain --check prints no ok lines and sums up the 25 good files instead. With --all it prints
    // all 25 ok lines and no summary. In both runs the problem line is printed.
    for (const TRow& row : {TRow{{"--check"}, 0, true}, TRow{{"--check", "--all"}, 25, false}}) {
        RunResult r = Run(program, row.Args);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        size_t ok = 0;
        // at is moved one past each match, so the same "\n  ok  " is never counted twice.
        for (size_t at = 0; (at = r.Out.find("\n  ok  ", at)) != std::string::npos; ++at)
            ++ok;
        EXPECT_EQ(ok, row.OkLines) << r.Out;
        EXPECT_NE(LineOf(r.Out, Tmp.Path("junk.bmp")).find("PROBLEM"), std::string::npos);
        EXPECT_EQ(r.Out.find("and 25 more that can be shown") != std::string::npos, row.Summary)
            << r.Out;
    }

    // The settings are rewritten with only the junk entry, and without [Set]. With nothing that
    // can be shown, the check must exit with 1, and the total uses the singular "picture".
    Tmp.Write("saver/Test.002", "[Pictures]\n" + Tmp.Path("junk.bmp") + "=1\n");
    RunResult none = Run(program, {"--check"});
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_NE(none.Out.find("Total: 0 of 1 picture can be shown."), std::string::npos) << none.Out;
}

// A music folder is checked as the show plays it: the sound files in it with MusicFolders on,
// the folder itself (which no player takes) with it off.
TEST_F(Check, AMusicFolderIsCheckedAsTheShowPlaysIt) {
    // One showable picture keeps the check from failing, so that only the music lines vary between
    // the two runs.
    gfx::SaveBmp(gfx::Bitmap(4, 4, gfx::RGB(1, 2, 3)), Tmp.Path("p.bmp"));
    Tmp.MakeDir("tunes");
    ASSERT_TRUE(testsupport::MakeTone(Tmp.Path("tunes/a.wav"), 440, 0.2));
    Tmp.Write("tunes/b.ogg", "not music");
    const std::string base =
        "[Pictures]\n" + Tmp.Path("p.bmp") + "=1\n[Music]\n" + Tmp.Path("tunes/") + "=1\n";
    // With MusicFolders=1 the folder entry stands for its files. a.wav is ok and b.ogg is a
    // problem, which gives "1 of 2".
    const std::string program = Install(base + "[Extra]\nMusicFolders=1\n");
    RunResult on = Run(program, {"--check"});
    EXPECT_EQ(on.ExitCode, 0) << on.Err;
    EXPECT_EQ(LineOf(on.Out, Tmp.Path("tunes/a.wav")), "  ok       " + Tmp.Path("tunes/a.wav"))
        << on.Out;
    EXPECT_NE(LineOf(on.Out, Tmp.Path("tunes/b.ogg")).find("PROBLEM"), std::string::npos) << on.Out;
    EXPECT_NE(on.Out.find("1 of 2 music files can be played"), std::string::npos) << on.Out;

    // The same settings without [Extra]. The folder itself is now the one music entry and it is
    // reported as a problem, which gives "0 of 1".
    Tmp.Write("saver/Test.002", "[Set]\nPlayMusic=1\n" + base);
    RunResult off = Run(program, {"--check"});
    EXPECT_NE(LineOf(off.Out, Tmp.Path("tunes/")).find("PROBLEM"), std::string::npos) << off.Out;
    EXPECT_NE(off.Out.find("0 of 1 music file can be played"), std::string::npos) << off.Out;
}

} // namespace
