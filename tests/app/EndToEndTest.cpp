// The real program, copied under a saver's name into a folder of its own.

#include "platform/InstanceLock.h"
#include "support/LockHolder.h"
#include "support/RunProgram.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <sstream>
#include <sys/inotify.h>

namespace {

using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempFolder;

// Installs the built program under a chosen name in Tmp's saver folder. Runs it with its runtime,
// config, data and home folders all inside Tmp, so the tests below control every file it can find.
class EndToEnd : public ::testing::Test {
protected:
    // The saver folder is saver/; the user's folders lie beside it.
    std::string Install(const std::string& name) {
        // MakeDir's result is joined directly with the file name, so it must end in a separator.
        std::string path = Tmp.MakeDir("saver") + name;
        std::filesystem::copy_file(IMAGESAVER_BINARY, path,
                                   std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    // XDG_CONFIG_HOME is where the test writes imagesaver/registry.ini, and XDG_DATA_HOME is where
    // it creates share/imagesaver. XDG_RUNTIME_DIR is the run folder that the guard test also
    // hands to its lock holder.
    std::map<std::string, std::string> Env() const {
        return {{"XDG_RUNTIME_DIR", Tmp.MakeDir("run")},
                {"XDG_CONFIG_HOME", Tmp.Dir() + "config"},
                {"XDG_DATA_HOME", Tmp.Dir() + "share"},
                {"HOME", Tmp.MakeDir("home")}};
    }
    RunResult Run(const std::string& program, const std::vector<std::string>& args) {
        return RunProgram(program, args, Env(), Tmp.MakeDir("scratch"));
    }
    // The Name=Value lines of a dump.
    static std::map<std::string, std::string> Parse(const std::string& dump) {
        // A line is split at its first '=', so a value may itself hold '='. emplace keeps the
        // first value when a name repeats, and lines without '=' are dropped.
        std::map<std::string, std::string> fields;
        std::istringstream in(dump);
        std::string line;
        while (std::getline(in, line)) {
            size_t eq = line.find('=');
            if (eq != std::string::npos)
                fields.emplace(line.substr(0, eq), line.substr(eq + 1));
        }
        return fields;
    }

    TempFolder Tmp;
};

TEST_F(EndToEnd, TheProgramNameFindsTheSettingsFile) {
    struct Case {
        const char* Program;
        const char* Settings; // written with ImageInterval=7
        const char* BaseName;
        const char* Interval;
    };
    // The base name is the program name up to its first dot, so "my.scrapbook.scr" gives "my", and
    // a name with no dot is used whole. The short name "SEASID~1.SCR" must find "Seaside
    // Dreams.002" when that file exists. Without it, the name falls back to "SEASID~1" and the
    // defaults apply, where the interval is 3.
    const Case cases[] = {
        {"Sea.scr", "Sea.002", "Sea", "7"},
        {"my.scrapbook.scr", "my.002", "my", "7"},
        {"SEASID~1.SCR", "Seaside Dreams.002", "Seaside Dreams", "7"},
        {"SEASID~1.SCR", nullptr, "SEASID~1", "3"},
        {"imagesaver", "imagesaver.002", "imagesaver", "7"},
    };
    for (const Case& c : cases) {
        // The saver folder is emptied before each case, so a settings file written for an earlier
        // case cannot be found.
        std::filesystem::remove_all(Tmp.Path("saver"));
        std::string program = Install(c.Program);
        if (c.Settings)
            Tmp.Write(std::string("saver/") + c.Settings, "[Set]\r\nImageInterval=7\r\n");
        RunResult r = Run(program, {"--dump-settings"});
        ASSERT_EQ(r.ExitCode, 0) << c.Program << r.Err;
        EXPECT_EQ(r.Err, "");
        std::string dir = Tmp.Dir() + "saver/";
        // The first three dump lines must be exactly these names, in this order, with the settings
        // file sitting in the program's folder.
        std::string expectedHead = "ProgramDir=" + dir + "\nSaverBaseName=" + c.BaseName +
                                   "\nSettingsFileName=" + dir + c.BaseName + ".002\n";
        EXPECT_EQ(r.Out.substr(0, expectedHead.size()), expectedHead) << c.Program;
        auto fields = Parse(r.Out);
        EXPECT_EQ(fields["ImageInterval"], c.Interval) << c.Program;
        // The temporary image file lives in the program's folder whatever the name.
        EXPECT_EQ(fields["TempImageFile"], dir + "tempimagefile");
    }
}

TEST_F(EndToEnd, DumpListsTheRecordInOrderWithMovedPicturesFound) {
    std::string program = Install("Sea.scr");
    // beside.jpg sits next to the program. The builder folder holds sample/sample.gif.
    // registry.ini gives the saver's key the builder folder as its default value, which the dump
    // must report as DataFolder.
    Tmp.Write("saver/beside.jpg", "x");
    Tmp.Write("builder/sample/sample.gif", "x");
    std::string pics = Tmp.MakeDir("pics");
    Tmp.Write("pics/one.jpg", "x");
    Tmp.Write("config/imagesaver/registry.ini",
              "[Software\\Tarnwick\\Sea]\n@=" + Tmp.Dir() + "builder\n");
    // The Windows paths are expected back as beside.jpg next to the program and sample.gif under
    // the builder folder. The pics folder stands for its one file. The web address is kept and the
    // missing /gone/x.jpg is dropped, which leaves four pictures. The high bytes in ScrName must
    // come back as two-byte UTF-8 sequences.
    Tmp.Write("saver/Sea.002", "[Set]\nStetchImage=1\nScrName=Sea \xE9t\xE9\n"
                               "[Caption]\nPosition=3\n"
                               "[Transitions]\n30=0\n"
                               "[Pictures]\nD:\\Old\\beside.jpg=1\n"
                               "C:\\Program Files\\Builder\\sample\\sample.gif=1\n" +
                                   pics + "=1\nhttp://example.org/p.jpg=1\n/gone/x.jpg=1\n" +
                                   "[Music]\nD:\\Music\\=1\n");
    RunResult r = Run(program, {"--dump-settings"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::string builder = Tmp.Dir() + "builder/";

    // Each name is the text before the line's first '='; a line without '=' gives the whole line.
    std::vector<std::string> names;
    std::istringstream in(r.Out);
    for (std::string line; std::getline(in, line);)
        names.push_back(line.substr(0, line.find('=')));
    const std::vector<std::string> expectedNames = {"ProgramDir",
                                                    "SaverBaseName",
                                                    "SettingsFileName",
                                                    "DataFolder",
                                                    "PictureList.Count",
                                                    "PictureList[0]",
                                                    "PictureList[1]",
                                                    "PictureList[2]",
                                                    "PictureList[3]",
                                                    "StetchImage",
                                                    "RandomImage",
                                                    "AllowReverseTransition",
                                                    "ClearOldImage",
                                                    "ImageInterval",
                                                    "BackgroundColor",
                                                    "PicturePath",
                                                    "MusicList.Count",
                                                    "MusicList[0]",
                                                    "PlayMusic",
                                                    "RandomMusic",
                                                    "LoopMusic",
                                                    "MusicPath",
                                                    "EffectSpeed",
                                                    "Transitions",
                                                    "ForceHide",
                                                    "Position",
                                                    "X",
                                                    "Y",
                                                    "IncludeFilename",
                                                    "Filepath",
                                                    "FileExt",
                                                    "IncludeAdditionalText",
                                                    "AddtionalText",
                                                    "FontName",
                                                    "FontSize",
                                                    "FontColor",
                                                    "FontBold",
                                                    "FontItalic",
                                                    "FontUnderline",
                                                    "FontStrikeout",
                                                    "MouseMove",
                                                    "MousePress",
                                                    "KeyboardPress",
                                                    "ShowCursor",
                                                    "OnlyEscKeyExit",
                                                    "FlashList.Count",
                                                    "FlashRandom",
                                                    "FlashSize",
                                                    "FlashQuality",
                                                    "FlashColor",
                                                    "FlashMute",
                                                    "FlashStopTime",
                                                    "FlashDownloadTime",
                                                    "FlashPreview",
                                                    "VideoList.Count",
                                                    "VideoRandom",
                                                    "VideoSize",
                                                    "VideoMute",
                                                    "VideoDownloadTime",
                                                    "VideoShowStatus",
                                                    "VideoPreview",
                                                    "WebList.Count",
                                                    "WebRandom",
                                                    "WebImage",
                                                    "WebSound",
                                                    "WebVideo",
                                                    "WebScript",
                                                    "WebActiveX",
                                                    "WebOffline",
                                                    "WebHideScrollBar",
                                                    "WebFlatBorder",
                                                    "WebStopPopup",
                                                    "WebInterval",
                                                    "WebShowStatus",
                                                    "ScrName",
                                                    "RandomPosition",
                                                    "BuildName",
                                                    "BuildAuthor",
                                                    "BuildWebsite",
                                                    "BuildEmail",
                                                    "IconFile",
                                                    "ImageEncrypt",
                                                    "Hide2SkivoText",
                                                    "Build_NotCreateIcons",
                                                    "Build_DisableSetupPrompt",
                                                    "Build_AddPassword",
                                                    "NoUserSetting",
                                                    "TempImageFile",
                                                    "Back_Mode_UseColor",
                                                    "Back_Image_UseTiled",
                                                    "Back_Image_Filename",
                                                    "Back_Image_Path",
                                                    "Author",
                                                    "Website",
                                                    "ScrEmail",
                                                    "MediaPlayerMp3"};
    // The [Extra] section's keys follow the record; tests/settings checks them.
    std::erase_if(names, [](const std::string& n) { return n.rfind("Extra.", 0) == 0; });
    // The whole record must appear in this exact order, with no extra and no missing field.
    EXPECT_EQ(names, expectedNames);

    auto f = Parse(r.Out);
    // The registry value gains a trailing '/'.
    EXPECT_EQ(f["DataFolder"], builder);
    EXPECT_EQ(f["PictureList[0]"], Tmp.Dir() + "saver/beside.jpg");
    EXPECT_EQ(f["PictureList[1]"], builder + "sample/sample.gif");
    EXPECT_EQ(f["PictureList[2]"], pics + "one.jpg");
    EXPECT_EQ(f["PictureList[3]"], "http://example.org/p.jpg");
    // Backslashes in the music entry become '/', the drive letter is kept, and the missing folder
    // stays in the list.
    EXPECT_EQ(f["MusicList[0]"], "D:/Music/");
    EXPECT_EQ(f["StetchImage"], "1");
    EXPECT_EQ(f["Position"], "3");
    EXPECT_EQ(f["ScrName"], "Sea \xC3\xA9t\xC3\xA9");
    // The switched-off [Transitions] entry must leave 10 out of the list while its neighbours 9
    // and 11 stay, next to each other.
    EXPECT_EQ(f["Transitions"].find(",10,"), std::string::npos);
    EXPECT_NE(f["Transitions"].find(",9,11,"), std::string::npos);
    // The background image folder lies under the data folder.
    EXPECT_EQ(f["Back_Image_Path"], builder + "background/");
}

// With no registry.ini, the data folder is the source tree's data folder, compared in canonical
// form because the two spellings of the path may differ. Once XDG_DATA_HOME/imagesaver exists,
// that folder is used instead.
TEST_F(EndToEnd, WithoutARegistryTheUsersDataFolderOrTheShippedOneServes) {
    std::string program = Install("Sea.scr");
    auto dataFolder = [&] { return Parse(Run(program, {"--dump-settings"}).Out)["DataFolder"]; };
    EXPECT_EQ(std::filesystem::canonical(dataFolder()),
              std::filesystem::canonical(std::string(IMAGESAVER_SOURCE_DIR) + "/data"));
    Tmp.MakeDir("share/imagesaver");
    EXPECT_EQ(dataFolder(), Tmp.Dir() + "share/imagesaver/");
}

TEST_F(EndToEnd, LongOptions) {
    std::string program = Install("Sea.scr");
    RunResult help = Run(program, {"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    // rfind with position 0 is a starts-with test: the help text must begin with the usage line.
    EXPECT_EQ(help.Out.rfind("Usage: imagesaver", 0), 0u);
    EXPECT_EQ(help.Err, "");

    RunResult version = Run(program, {"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out.rfind("imagesaver ", 0), 0u);

    // An unknown option, an extra argument after --dump-settings, and a bare "--" are all usage
    // errors. Each gives exit code 2, nothing on stdout, a first stderr line starting "imagesaver:
    // ", and the usage text after it.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--bogus"}, {"--dump-settings", "extra"}, {"--"}}) {
        RunResult r = Run(program, bad);
        EXPECT_EQ(r.ExitCode, 2) << bad[0];
        EXPECT_EQ(r.Out, "");
        std::string firstLine = r.Err.substr(0, r.Err.find('\n'));
        EXPECT_EQ(firstLine.rfind("imagesaver: ", 0), 0u) << firstLine;
        EXPECT_NE(r.Err.find("\nUsage: imagesaver"), std::string::npos);
    }
}

// Without a display a run that needs a window says which display it could not open, in one
// line, and ends as its role does: a saver run with code 0, a hack run with a failure.
TEST_F(EndToEnd, WithoutADisplayEachWindowRunSaysWhichDisplay) {
    std::string program = Install("Sea.scr");
    struct Case {
        std::vector<std::string> Args;
        const char* Display; // null: DISPLAY unset
        // The hack runs are only required to fail, with no particular code.
        int ExitCode;        // -1: any but 0
        const char* Err;
    };
    // A display number at which no X server is expected to be listening.
    const char* const NoServer = ":64999";
    // The saver runs (/s, /c, no argument, /p) all exit with 0 after the one-line message. --root
    // and -root exit with a failure. "/a 0" opens no window and prints nothing.
    const Case cases[] = {
        {{"/s"}, nullptr, 0, "imagesaver: cannot open display (DISPLAY is not set)\n"},
        {{"/s"}, NoServer, 0, "imagesaver: cannot open display \":64999\"\n"},
        {{"/c"}, nullptr, 0, "imagesaver: cannot open display (DISPLAY is not set)\n"},
        {{"/c"}, NoServer, 0, "imagesaver: cannot open display \":64999\"\n"},
        {{}, NoServer, 0, "imagesaver: cannot open display \":64999\"\n"},
        {{"/p", "4660"}, nullptr, 0, "imagesaver: cannot open display (DISPLAY is not set)\n"},
        {{"/p", "4660"}, NoServer, 0, "imagesaver: cannot open display \":64999\"\n"},
        {{"--root"}, nullptr, -1, "imagesaver: cannot open display (DISPLAY is not set)\n"},
        {{"-root"}, NoServer, -1, "imagesaver: cannot open display \":64999\"\n"},
        // No window asked for: nothing to say.
        {{"/a", "0"}, NoServer, 0, ""},
    };
    for (const Case& c : cases) {
        // A fresh copy of the environment is made for each case, so a DISPLAY set for one case
        // does not carry over to the next.
        auto env = Env();
        if (c.Display)
            env["DISPLAY"] = c.Display;
        // RunProgram is called directly rather than through Run, so that the changed environment
        // can be passed in.
        RunResult r = RunProgram(program, c.Args, env, Tmp.MakeDir("scratch"));
        std::string what = (c.Args.empty() ? "(none)" : c.Args[0]) +
                           " DISPLAY=" + (c.Display ? c.Display : "(unset)");
        if (c.ExitCode < 0)
            EXPECT_NE(r.ExitCode, 0) << what;
        else
            EXPECT_EQ(r.ExitCode, c.ExitCode) << what;
        EXPECT_EQ(r.Err, c.Err) << what;
        EXPECT_EQ(r.Out, "") << what;
    }
}

TEST_F(EndToEnd, ABrokenSettingsFileStillGivesTheDefaults) {
    std::string program = Install("Sea.scr");
    std::string junk;
    // The multiplier is odd, so every run of 256 bytes holds each byte value exactly once, NULs
    // and control bytes included.
    for (int i = 0; i < 100000; ++i)
        junk += char((i * 7919) % 256);
    // A valid [Set] follows the junk, but its interval has 100000 digits and cannot fit. The dump
    // must still succeed and fall back to the default 3.
    Tmp.Write("saver/Sea.002", junk + "\n[Set]\nImageInterval=" + std::string(100000, '9') + "\n");
    RunResult r = Run(program, {"--dump-settings"});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(Parse(r.Out)["ImageInterval"], "3");
}

// A child process that holds the single-instance guard until it is let go.
class GuardHolder : public testsupport::LockHolder {
public:
    // The lock is named the same as the guard the program's runs take, since the refusal test
    // relies on the program seeing this hold. It must be free when the test starts.
    GuardHolder() : LockHolder("tarnwickscreensaverimage") {
        EXPECT_EQ(Result(), platform::TInstanceLockResult::Acquired);
    }
};

// Whether the settings file was opened while fn ran: a run that gets past the guard always
// reads it, a refused run never does.
template <class Fn> bool SettingsFileOpened(const std::string& folder, Fn fn) {
    // Non-blocking, so that read returns nothing once the queued events are drained instead of
    // waiting. Only opens inside the folder are watched.
    int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_GE(::inotify_add_watch(fd, folder.c_str(), IN_OPEN), 0);
    // fn runs a child to the end before any event is read, so every open made during the run is
    // already queued.
    fn();
    bool opened = false;
    // Each event is a header followed by e->len bytes of NUL-padded name. Stepping by
    // sizeof(inotify_event) + e->len reaches the next event in the buffer.
    alignas(inotify_event) char buf[8192];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
        for (char* p = buf; p < buf + n;) {
            auto* e = reinterpret_cast<inotify_event*>(p);
            // len is 0 for events on the watched folder itself. The name is compared only up to
            // its first NUL, and it is fixed to the Sea install's settings file.
            if (e->len && std::string(e->name) == "Sea.002")
                opened = true;
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(fd);
    return opened;
}

TEST_F(EndToEnd, ASecondInstanceEndsAtOnceWhateverItsCommandLine) {
    std::string program = Install("Sea.scr");
    Tmp.Write("saver/Sea.002", "[Set]\nImageInterval=7\n");
    // XDG_RUNTIME_DIR is set in this test process so that the GuardHolder child takes its lock in
    // the same run folder that Env passes to the program.
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", Tmp.MakeDir("run"));
    std::string saverDir = Tmp.Dir() + "saver";

    // Unguarded, a run reads its settings (the password change without a window: no form).
    EXPECT_TRUE(SettingsFileOpened(saverDir, [&] {
        // "/a 0" needs no window, so this run shows that a run reads its settings when no one
        // holds the guard.
        EXPECT_EQ(Run(program, {"/a", "0"}).ExitCode, 0);
    }));

    // The guard is held from here until first goes out of scope at the end of the test.
    GuardHolder first;
    // (xscreensaver's hack runs are not guarded: it starts one per screen.)
    const std::vector<std::vector<std::string>> commandLines = {
        {}, {"/s"}, {"/c"}, {"/p", "12"}, {"/a", "0"}, {"/x"}, {"sp", "12"}};
    for (const auto& args : commandLines) {
        RunResult r;
        // Each refused run must end with 0 and print nothing, and must never open Sea.002.
        EXPECT_FALSE(SettingsFileOpened(saverDir, [&] { r = Run(program, args); }))
            << (args.empty() ? "(none)" : args[0]);
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "");
    }
    // Long options are tools, not saver runs: the guard does not stop them.
    RunResult dump = Run(program, {"--dump-settings"});
    EXPECT_EQ(dump.ExitCode, 0);
    EXPECT_EQ(Parse(dump.Out)["ImageInterval"], "7");
}

} // namespace
