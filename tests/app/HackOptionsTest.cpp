// xscreensaver's hack options: both spellings, found before our long options, and in step
// with the xscreensaver description we ship.

#include "app/HackOptions.h"
#include "app/HackMode.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

TEST(HackOptions, BothSpellingsAndTheirValues) {
    struct Row {
        std::vector<std::string> Args;
        bool HackMode;
        bool Parses;
        bool Root;
        uint32_t Window;
    };
    const Row rows[] = {
        {{"p", "-root"}, true, true, true, 0},
        {{"p", "--root"}, true, true, true, 0},
        {{"p", "-window-id", "0x2a"}, true, true, false, 42},
        {{"p", "--window-id", "42"}, true, true, false, 42},
        {{"p", "--window-id=0x2A"}, true, true, false, 42},
        {{"p", "-window-id=7"}, true, true, false, 7},
        // Options xscreensaver may add that are not ours are left alone.
        {{"p", "-fps", "--root"}, true, true, true, 0},
        {{"p", "--window-id"}, true, false, false, 0},
        {{"p", "--window-id", "abc"}, true, false, false, 0},
        {{"p", "-window-id", "0"}, true, false, false, 0},
        {{"p", "--root=1"}, false, true, false, 0},
        {{"p", "--rooted"}, false, true, false, 0},
        {{"p", "/s"}, false, true, false, 0},
        {{"p"}, false, true, false, 0},
        // A long option of our own keeps its arguments, however they are spelled.
        {{"p", "--scramble", "-root", "out"}, false, true, true, 0},
    };
    for (const Row& r : rows) {
        std::vector<std::string> args = r.Args;
        std::string shown;
        for (const auto& a : args)
            shown += a + " ";
        std::vector<char*> argv = Argv(args);
        EXPECT_EQ(app::IsHackMode(int(args.size()), argv.data()), r.HackMode) << shown;
        app::THackOptions options;
        std::string error;
        EXPECT_EQ(app::ParseHackOptions(args, options, error), r.Parses) << shown;
        EXPECT_EQ(error.empty(), r.Parses) << shown << error;
        if (r.Parses) {
            EXPECT_EQ(options.Root, r.Root) << shown;
            EXPECT_EQ(options.WindowId, r.Window) << shown;
        }
    }
}

// Every option the description lets xscreensaver pass must be one the table knows.
TEST(HackOptions, EveryOptionOfTheXscreensaverDescriptionIsKnown) {
    std::ifstream in(std::string(IMAGESAVER_SOURCE_DIR) + "/show/xscreensaver/imagesaver.xml");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    // arg="..." of commands and numbers, arg-set / arg-unset of booleans and menu options.
    std::regex arg(R"re(\barg(?:-set|-unset)?="(-{1,2}[A-Za-z][-A-Za-z0-9]*))re");
    int found = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), arg); it != std::sregex_iterator();
         ++it) {
        std::string option = (*it)[1];
        std::string name = option.substr(option.find_first_not_of('-'));
        bool known = false;
        for (const app::THackOption& o : app::HackOptionTable())
            known = known || name == o.Name;
        known = known || app::IsHackOption(option); // the options that override settings
        EXPECT_TRUE(known) << option;
        ++found;
    }
    EXPECT_GT(found, 0) << "the description names no option at all";
}

// The real program, with no display: "--root" is a hack run (nothing to draw on, so it says so
// and fails), not an unknown long option; a malformed hack option says what is wrong.
TEST(HackOptions, TheProgramTakesTheTwoDashSpelling) {
    testsupport::TempFolder tmp;
    std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", tmp.MakeDir("run")},
                                              {"XDG_CONFIG_HOME", tmp.Dir() + "config"},
                                              {"HOME", tmp.MakeDir("home")}};
    std::string scratch = tmp.MakeDir("scratch");
    for (const char* ok : {"--root", "-root"}) {
        testsupport::RunResult r = testsupport::RunProgram(IMAGESAVER_BINARY, {ok}, env, scratch);
        EXPECT_EQ(r.ExitCode, 1) << ok;
        EXPECT_EQ(r.Err, "imagesaver: cannot open display (DISPLAY is not set)\n") << ok;
    }
    testsupport::RunResult bad =
        testsupport::RunProgram(IMAGESAVER_BINARY, {"--window-id", "nonsense"}, env, scratch);
    EXPECT_EQ(bad.ExitCode, 2);
    EXPECT_EQ(bad.Err.rfind("imagesaver: ", 0), 0u) << bad.Err;
    EXPECT_NE(bad.Err.find("window-id"), std::string::npos) << bad.Err;
}

} // namespace
