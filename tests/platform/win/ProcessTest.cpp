// The Windows side of platform/Process.h, against a child program of its own that lies
// beside this test program.
#include "platform/Process.h"
#include "platform/win/WinText.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

using platform::TProcess;
using platform::TStream;

// The running program's own path, from GetModuleFileNameW with no module, cut after its last
// separator and joined with the helper's file name.
std::string Child() {
    wchar_t self[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string path = platform::win::Narrow(std::wstring(self, n));
    return path.substr(0, path.find_last_of("\\/") + 1) + "process_child.exe";
}

TEST(WinProcess, ExitCodesComeBack) {
    // 255 checks the top of the codes the helper is asked for. Windows has no signals, so Signal
    // stays 0 every time.
    for (int code : {0, 3, 255}) {
        TProcess p;
        ASSERT_TRUE(p.Start({.Args = {Child(), "exit", std::to_string(code)}})) << p.ErrorText();
        platform::TExitStatus s = p.Wait();
        EXPECT_EQ(s.Code, code);
        EXPECT_EQ(s.Signal, 0);
        EXPECT_EQ(s.Success(), code == 0);
    }
}

TEST(WinProcess, PipesCarryInputAndOutput) {
    TProcess p;
    ASSERT_TRUE(
        p.Start({.Args = {Child(), "upper"}, .Input = TStream::Pipe, .Output = TStream::Pipe}));
    ASSERT_TRUE(p.WriteInput("hello\n"));
    // The direct write and the buffered stream share one pipe, and the output keeps their order.
    std::fputs("world\n", p.InputStream());
    EXPECT_TRUE(p.CloseInput());
    EXPECT_EQ(p.ReadOutput(), "HELLO\nWORLD\n");
    EXPECT_TRUE(p.Wait().Success());
}

// The command line is one string on Windows: each argument must come back as it was given.
TEST(WinProcess, ArgumentsReachTheProgramAsTheyAre) {
    TProcess p;
    // Windows hands the child a single command line, so quoting must survive embedded quotes, a
    // trailing backslash, backslashes before a quote, tabs and empty arguments. %PATH% stays as
    // written because no command shell expands it.
    ASSERT_TRUE(p.Start({.Args = {Child(), "args", "plain", "a b", "", "say \"hi\"", "C:\\dir\\",
                                  "back\\\\\"slash", "tab\there", "%PATH%"},
                         .Output = TStream::Pipe}));
    EXPECT_EQ(p.ReadOutput(), "[plain][a b][][say \"hi\"][C:\\dir\\][back\\\\\"slash][tab\there]"
                              "[%PATH%]");
    EXPECT_TRUE(p.Wait().Success());
}

TEST(WinProcess, EnvironmentAdditionsReachOnlyTheChild) {
    ::SetEnvironmentVariableW(L"IMAGESAVER_PROCESS_REPLACED", L"old");
    // Windows variable names ignore case, so the lowercase addition replaces the uppercase
    // variable set above. "(none)" is what the helper prints for a variable that isn't set.
    for (auto [name, expected] : {std::pair{"IMAGESAVER_PROCESS_REPLACED", "new"},
                                  std::pair{"IMAGESAVER_PROCESS_ADDED", "added"},
                                  std::pair{"IMAGESAVER_PROCESS_ABSENT", "(none)"}}) {
        TProcess p;
        ASSERT_TRUE(p.Start({.Args = {Child(), "env", name},
                             .Output = TStream::Pipe,
                             .Environment = {{"imagesaver_process_replaced", "new"},
                                             {"IMAGESAVER_PROCESS_ADDED", "added"}}}));
        EXPECT_EQ(p.ReadOutput(), expected) << name;
        EXPECT_TRUE(p.Wait().Success());
    }
    wchar_t buffer[16];
    // A result of 0 means the variable was never set in this process.
    EXPECT_EQ(::GetEnvironmentVariableW(L"IMAGESAVER_PROCESS_ADDED", buffer, 16), 0u);
    ::SetEnvironmentVariableW(L"IMAGESAVER_PROCESS_REPLACED", nullptr);
}

TEST(WinProcess, ErrorsGoToTheirFile) {
    testsupport::TempFolder dir;
    // The older text is longer, so getting exactly "said", with no newline and nothing left over,
    // shows the file was emptied first.
    std::string log = dir.Write("log", "an older run's text that is longer\n");
    TProcess p;
    ASSERT_TRUE(p.Start({.Args = {Child(), "stderr", "said"},
                         .Input = TStream::Null,
                         .Output = TStream::Null,
                         .ErrorFile = log}));
    EXPECT_TRUE(p.Wait().Success());
    EXPECT_EQ(testsupport::ReadFile(log), "said");
}

TEST(WinProcess, TerminateEndsARunningChild) {
    TProcess p;
    // It waits for the end of an input that never ends.
    ASSERT_TRUE(p.Start({.Args = {Child(), "upper"}, .Input = TStream::Pipe}));
    EXPECT_FALSE(p.Poll().has_value());
    EXPECT_TRUE(p.Terminate());
    // A terminated Windows child shows up as exit code 1.
    EXPECT_EQ(p.Wait().Code, 1);
    EXPECT_FALSE(p.Running());
}

TEST(WinProcess, AMissingProgramDoesNotStart) {
    for (bool search : {false, true}) {
        TProcess p;
        std::string program = search ? "imagesaver-no-such-program" : "C:\\no\\such\\program.exe";
        EXPECT_FALSE(p.Start({.Args = {program}, .FindOnPath = search})) << program;
        // Only the presence of a message is checked here, not its wording.
        EXPECT_FALSE(p.ErrorText().empty());
        EXPECT_FALSE(p.Running());
    }
}

} // namespace
