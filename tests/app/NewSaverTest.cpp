// Savers made from folders with --new-saver, run the way a user runs them.

#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/Tones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempFolder;

// Each test gets its own temporary folder, and every run of the program is pointed at it through
// the environment, so savers are made, found and listed only inside that folder.
class NewSaver : public ::testing::Test {
protected:
    // "run" and "home" go through MakeDir, while "config" and "share" are only paths under the
    // folder. "share" is where SaverFolder expects --new-saver to put its savers.
    std::map<std::string, std::string> Env() const {
        return {{"XDG_RUNTIME_DIR", Tmp.MakeDir("run")},
                {"XDG_CONFIG_HOME", Tmp.Dir() + "config"},
                {"XDG_DATA_HOME", Tmp.Dir() + "share"},
                {"HOME", Tmp.MakeDir("home")}};
    }
    // Every run has the same environment and the same scratch working folder, whatever program is
    // started: the real binary, a saver link, a copy or setpriv.
    RunResult Run(const std::string& program, const std::vector<std::string>& args) {
        return RunProgram(program, args, Env(), Tmp.MakeDir("scratch"));
    }
    // The arguments read as the user types them after --new-saver: the saver's NAME first, then
    // its options.
    RunResult Make(const std::vector<std::string>& args) {
        std::vector<std::string> all{"--new-saver"};
        all.insert(all.end(), args.begin(), args.end());
        return Run(IMAGESAVER_BINARY, all);
    }
    // This is the default place for savers under the XDG_DATA_HOME that Env sets. The trailing
    // slash lets a saver name be appended directly.
    std::string SaverFolder() const { return Tmp.Dir() + "share/imagesaver/savers/"; }
    // Each line is split at its first '=', so a value may hold '=' itself:
    // "PictureList[0]=/t/trip=2024/x.jpg" gives the key "PictureList[0]" and the whole path. Lines
    // without '=' are skipped, and emplace keeps the first value when a key repeats.
    static std::map<std::string, std::string> Parse(const std::string& dump) {
        std::map<std::string, std::string> fields;
        std::istringstream in(dump);
        for (std::string line; std::getline(in, line);)
            if (size_t eq = line.find('='); eq != std::string::npos)
                fields.emplace(line.substr(0, eq), line.substr(eq + 1));
        return fields;
    }
    // Only indexed keys count, so "PictureList.Count" is left out. A set drops order and
    // duplicates, so the comparison ignores the show's order.
    static std::set<std::string> Pictures(const std::string& dump) {
        std::set<std::string> pictures;
        for (const auto& [name, value] : Parse(dump))
            if (name.rfind("PictureList[", 0) == 0)
                pictures.insert(value);
        return pictures;
    }
    // Two picture folders, one with "=" in its name (stored as "**" in a key), with files the
    // show takes, files it does not, a subfolder it takes and a hidden one it never enters.
    void MakeFixtures() {
        // Every file holds just "x" and is no real image, which is why the check run at making
        // reports each picture as unreadable.
        for (const char* f : {"pics/b.JPG", "pics/a.jpg", "pics/c.gif", "pics/d.bmp", "pics/e.jpeg",
                              "pics/notes.txt", "pics/sub/deep.jpg", "pics/.thumbs/t.jpg",
                              "trip=2024/x.jpg", "tunes/song.mp3"})
            Tmp.Write(f, "x");
    }
    // The test expects exactly these six. b.JPG is taken despite its case, and sub/deep.jpg from
    // the subfolder is taken. e.jpeg, notes.txt and .thumbs/t.jpg are not.
    std::set<std::string> ExpectedPictures() const {
        std::string p = Tmp.Dir() + "pics/", t = Tmp.Dir() + "trip=2024/";
        return {p + "b.JPG", p + "a.jpg",        p + "c.gif",
                p + "d.bmp", p + "sub/deep.jpg", t + "x.jpg"};
    }

    TempFolder Tmp;
};

TEST_F(NewSaver, TheSaverShowsExactlyThePicturesOfItsFoldersHoweverItIsPlaced) {
    MakeFixtures();
    // One folder is given with a trailing slash and one without, and the result must be the same
    // set of pictures.
    RunResult made = Make({"Beach Days", "--pictures", Tmp.Dir() + "pics", "--pictures",
                           Tmp.Dir() + "trip=2024/", "--music", Tmp.Dir() + "tunes", "--interval",
                           "9", "--shuffle", "--title", "Summer"});
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    std::string saver = SaverFolder() + "Beach Days";
    // The settings file sits beside the saver under the saver's name with ".002" appended.
    EXPECT_NE(made.Out.find(saver + ".002"), std::string::npos) << made.Out;
    EXPECT_NE(made.Out.find("6 pictures"), std::string::npos) << made.Out;
    // Each of them tried at once: the fixtures are no pictures at all.
    EXPECT_NE(made.Out.find("  PROBLEM  " + Tmp.Dir() + "pics/a.jpg: cannot be read: "),
              std::string::npos)
        << made.Out;
    // 0 of 6, because the fixtures are not decodable images.
    EXPECT_NE(made.Out.find("Total: 0 of 6 pictures can be shown"), std::string::npos) << made.Out;

    // As made (a link to the program), a copy, a hard link, and a link placed by hand in
    // another folder beside a copy of the settings file: each takes its own name and folder.
    std::string other = Tmp.MakeDir("elsewhere/savers");
    // The settings file is copied under each new name, because each program is expected to read
    // the file that carries its own name.
    fs::copy_file(saver + ".002", other + "Hand.002");
    fs::copy_file(saver + ".002", other + "Copied.002");
    fs::copy_file(saver + ".002", other + "Hard.002");
    fs::create_symlink(IMAGESAVER_BINARY, other + "Hand");
    fs::copy_file(IMAGESAVER_BINARY, other + "Copied");
    std::error_code ec;
    // A hard link fails across file systems. The error goes to ec instead of a throw, and that
    // case is then dropped below.
    fs::create_hard_link(IMAGESAVER_BINARY, other + "Hard", ec); // not across file systems
    struct Case {
        std::string Program, Dir, Base;
    };
    std::vector<Case> cases = {{saver, SaverFolder(), "Beach Days"},
                               {other + "Hand", other, "Hand"},
                               {other + "Copied", other, "Copied"}};
    if (!ec)
        cases.push_back({other + "Hard", other, "Hard"});
    for (const Case& c : cases) {
        // The program is run under each name, and each must report its own folder and base name
        // while reading the same picture folders.
        RunResult r = Run(c.Program, {"--dump-settings"});
        ASSERT_EQ(r.ExitCode, 0) << c.Program << r.Err;
        auto fields = Parse(r.Out);
        EXPECT_EQ(fields["ProgramDir"], c.Dir) << c.Program;
        EXPECT_EQ(fields["SaverBaseName"], c.Base) << c.Program;
        EXPECT_EQ(Pictures(r.Out), ExpectedPictures()) << c.Program;
        EXPECT_EQ(fields["PictureList.Count"], "6") << c.Program;
        // The music is kept as its folder, with a trailing slash, not as the song file.
        EXPECT_EQ(fields["MusicList[0]"], Tmp.Dir() + "tunes/");
        EXPECT_EQ(fields["PlayMusic"], "1");
        EXPECT_EQ(fields["ImageInterval"], "9");
        EXPECT_EQ(fields["RandomImage"], "1");
        EXPECT_EQ(fields["StetchImage"], "1");
        EXPECT_EQ(fields["ForceHide"], "1");
        EXPECT_EQ(fields["MouseMove"], "1") << "a mouse move ends the show";
        EXPECT_EQ(fields["ScrName"], "Summer");
        // The saver keeps the plain program's transitions: --new-saver does not change the
        // effects.
        EXPECT_EQ(fields["Transitions"],
                  Parse(Run(IMAGESAVER_BINARY, {"--dump-settings"}).Out)["Transitions"]);
        // The saver's data folder is still the program's, not the user's saver folder.
        EXPECT_EQ(fs::canonical(fields["DataFolder"]),
                  fs::canonical(std::string(IMAGESAVER_SOURCE_DIR) + "/data"));
    }

    // A photo added later, in a new subfolder too, shows without remaking the saver;
    // --list-savers counts it.
    Tmp.Write("pics/2025/new.jpg", "x");
    // This is a settings file with no program beside it, which --list-savers must report instead
    // of skipping.
    Tmp.Write("share/imagesaver/savers/Orphan.002", "[Pictures]\n");
    RunResult list = Run(IMAGESAVER_BINARY, {"--list-savers"});
    ASSERT_EQ(list.ExitCode, 0) << list.Err;
    // 7 is the 6 from before plus pics/2025/new.jpg, so the count comes from scanning the folders
    // at listing time, not from when the saver was made.
    EXPECT_NE(list.Out.find("Beach Days\t7 pictures"), std::string::npos) << list.Out;
    EXPECT_NE(list.Out.find("Orphan\tno program"), std::string::npos) << list.Out;
    // "Hand" carries a copy of the same settings, so it also sees the new picture.
    RunResult otherList = Run(IMAGESAVER_BINARY, {"--list-savers", "--dir", other});
    EXPECT_NE(otherList.Out.find("Hand\t7 pictures"), std::string::npos) << otherList.Out;
}

// A saver is a link in a folder of its own: the MP3 decoder library that lies beside the
// program the link names is still found, so its MP3 music plays.
TEST_F(NewSaver, ASaverFindsTheDecoderLibraryBesideTheProgramItLinksTo) {
    Tmp.MakeDir("pics");
    Tmp.MakeDir("tunes");
    // This writes a 0.3 second, 440 Hz tone as a real MP3, so --check can decode it only if the
    // decoder library is found.
    ASSERT_TRUE(testsupport::MakeTone(Tmp.Path("tunes/song.mp3"), 440, 0.3));
    ASSERT_EQ(
        Make({"Tunes", "--pictures", Tmp.Dir() + "pics", "--music", Tmp.Dir() + "tunes"}).ExitCode,
        0);
    RunResult r = Run(SaverFolder() + "Tunes", {"--check"});
    EXPECT_NE(r.Out.find("1 of 1 music file can be played"), std::string::npos) << r.Out;
}

TEST_F(NewSaver, BadInputIsOneLineAndLeavesNothingBehind) {
    MakeFixtures();
    std::string pics = Tmp.Dir() + "pics";
    struct Case {
        std::vector<std::string> Args;
        const char* Says;
    };
    // Each Says is a substring the single error line must contain. The first six rows reject the
    // saver NAME, and the rest reject its options.
    const Case cases[] = {
        {{"a/b", "--pictures", pics}, "plain file name"},
        {{"..", "--pictures", pics}, "names a folder"},
        {{"", "--pictures", pics}, "empty"},
        {{"my.saver", "--pictures", pics}, "\".\""},
        {{"SEASID~1", "--pictures", pics}, "~"},
        {{"-s", "--pictures", pics}, "option"},
        {{"Sea"}, "at least one --pictures"},
        {{"Sea", "--pictures", Tmp.Dir() + "missing"}, "no such folder"},
        {{"Sea", "--pictures", pics + "/a.jpg"}, "is a file, not a folder"},
        {{"Sea", "--pictures", pics, "--interval", "0"}, "1 to 1000"},
        {{"Sea", "--pictures", Tmp.MakeDir("caf\xE9")}, "not UTF-8"},
        {{"Sea", "--pictures", pics, "--interval"}, "needs a value"},
        {{"Sea", "--pictures", pics, "--fast"}, "unknown argument --fast"},
        {{}, "needs a NAME"},
    };
    for (const Case& c : cases) {
        RunResult r = Make(c.Args);
        EXPECT_EQ(r.ExitCode, 2) << c.Says;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        // Exactly one newline means the whole complaint is a single line.
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        EXPECT_EQ(r.Out, "");
    }
    // No failed run may even create the saver folder.
    EXPECT_FALSE(fs::exists(SaverFolder()));

    // An existing saver stays as it was without --force, and is replaced with it.
    ASSERT_EQ(Make({"Sea", "--pictures", pics}).ExitCode, 0);
    // Kept to prove that the refused remake below leaves the file byte for byte as it was.
    std::string before = testsupport::ReadFile(SaverFolder() + "Sea.002");
    RunResult again = Make({"Sea", "--pictures", Tmp.Dir() + "trip=2024"});
    EXPECT_EQ(again.ExitCode, 2);
    EXPECT_NE(again.Err.find("already exists"), std::string::npos) << again.Err;
    EXPECT_EQ(testsupport::ReadFile(SaverFolder() + "Sea.002"), before);
    ASSERT_EQ(Make({"Sea", "--pictures", Tmp.Dir() + "trip=2024", "--force"}).ExitCode, 0);
    RunResult r = Run(SaverFolder() + "Sea", {"--dump-settings"});
    EXPECT_EQ(Pictures(r.Out), std::set<std::string>{Tmp.Dir() + "trip=2024/x.jpg"}) << r.Out;
    // Nothing half-made is left beside it.
    std::set<std::string> files;
    // After a --force replacement, only the link and its settings file remain, with no temporary
    // files beside them.
    for (const auto& e : fs::directory_iterator(SaverFolder()))
        files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"Sea", "Sea.002"}));
}

// What --new-saver tells about folders it cannot use or that hold nothing yet: one line each,
// in its own words. Some rows run as an unprivileged user, for whom permissions count.
TEST_F(NewSaver, FoldersItCannotUseOrThatAreEmptyAreToldInOneLine) {
    MakeFixtures();
    const std::string pics = Tmp.Dir() + "pics", file = Tmp.Write("file", "x");
    // Others must be able to enter the temporary folder, so the unprivileged user of the setpriv
    // rows reaches "locked" and "readonly".
    fs::permissions(Tmp.Dir(), fs::perms::all, fs::perm_options::add);
    fs::create_directories(Tmp.Dir() + "locked");
    // Owner-only, so user 65534 cannot create "sub" inside it.
    fs::permissions(Tmp.Dir() + "locked", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(Tmp.Dir() + "readonly");
    // Others may read and enter it but not write, which is the "cannot write" case.
    fs::permissions(Tmp.Dir() + "readonly",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    // Rows that need a dropped identity are skipped when setpriv is absent. Run as root,
    // permissions would not stop the program.
    const bool setpriv = fs::exists("/usr/bin/setpriv");
    struct TRow {
        std::vector<std::string> Args;
        bool Unprivileged;
        int ExitCode;
        const char* Says;
        bool Made;
    };
    const TRow rows[] = {
        {{"Empty", "--pictures", Tmp.MakeDir("empty")}, false, 0, "no pictures there yet", true},
        {{"Sea", "--pictures", pics, "--dir", file}, false, 1, "cannot make the folder", false},
        {{"Sea", "--pictures", pics, "--dir", file + "/sub"},
         false,
         1,
         "cannot make the folder",
         false},
        {{"Sea", "--pictures", pics, "--dir", Tmp.Dir() + "locked/sub"},
         true,
         1,
         "cannot make the folder",
         false},
        {{"Sea", "--pictures", pics, "--dir", Tmp.Dir() + "readonly"},
         true,
         1,
         "cannot write in the folder",
         false},
    };
    for (const TRow& row : rows) {
        if (row.Unprivileged && !setpriv)
            continue;
        std::vector<std::string> args{"--new-saver"};
        args.insert(args.end(), row.Args.begin(), row.Args.end());
        RunResult r;
        if (row.Unprivileged) {
            // setpriv switches to uid and gid 65534 with no supplementary groups, then runs the
            // binary with the --new-saver arguments.
            args.insert(args.begin(),
                        {"--reuid=65534", "--regid=65534", "--clear-groups", IMAGESAVER_BINARY});
            r = Run("/usr/bin/setpriv", args);
        } else {
            r = Run(IMAGESAVER_BINARY, args);
        }
        EXPECT_EQ(r.ExitCode, row.ExitCode) << row.Says << "\n" << r.Err;
        // rfind at position 0 returning 0 means the error starts with "imagesaver: " followed by
        // the expected words.
        EXPECT_EQ(r.Err.rfind(std::string("imagesaver: ") + row.Says, 0), 0u) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        // A raw std::filesystem exception message must never reach the user.
        EXPECT_EQ(r.Err.find("filesystem error"), std::string::npos) << r.Err;
        // Only the "Empty" row leaves a settings file behind.
        EXPECT_EQ(fs::exists(SaverFolder() + row.Args[0] + ".002"), row.Made) << row.Says;
    }
}

} // namespace
