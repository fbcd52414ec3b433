/*
 * Checks TProcess on POSIX systems, mostly against /bin/sh children. A test fills the start
 * options and calls Start, may feed input with WriteInput or InputStream and end it with
 * CloseInput, then drains output with ReadOutput and finishes with Wait. The exit status tells a
 * normal code from a signal. The tests cover pipes, the output limit, a closed input, interrupting
 * signals, inherited signal state, missing programs, exact arguments, environment additions, the
 * error file and a new session.
 */
#include "platform/Process.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using platform::TExitStatus;
using platform::TProcess;
using platform::TStream;

// The children are small shell scripts: the shell is on every machine the tests run on.
TProcess Shell(const std::string& script, TStream input = TStream::Inherit,
               TStream output = TStream::Inherit) {
    // EXPECT rather than ASSERT, so a failed start still returns a process and the calling test
    // reports its own failures.
    TProcess p;
    EXPECT_TRUE(p.Start({.Args = {"/bin/sh", "-c", script}, .Input = input, .Output = output}))
        << p.ErrorText();
    return p;
}

// `kill -TERM $$` makes the shell kill itself. The status then carries the signal and a code of
// 128 plus its number, as shells report it; Success follows the code alone.
TEST(Process, ExitStatusTellsACodeFromASignal) {
    struct Case {
        const char* Script;
        int Code, Signal;
        const char* Described;
    } cases[] = {
        {"exit 0", 0, 0, "ended with code 0"},
        {"exit 3", 3, 0, "ended with code 3"},
        {"kill -TERM $$", 128 + SIGTERM, SIGTERM, "was killed by signal 15 (Terminated)"},
    };
    for (const Case& c : cases) {
        TExitStatus s = Shell(c.Script).Wait();
        EXPECT_EQ(s.Code, c.Code) << c.Script;
        EXPECT_EQ(s.Signal, c.Signal) << c.Script;
        EXPECT_EQ(s.Success(), c.Code == 0) << c.Script;
        EXPECT_EQ(s.Describe(), c.Described) << c.Script;
    }
}

TEST(Process, PipesCarryInputAndOutput) {
    // tr only ends once its input ends, so CloseInput must come before ReadOutput or the read
    // would wait forever.
    TProcess p = Shell("tr a-z A-Z", TStream::Pipe, TStream::Pipe);
    ASSERT_TRUE(p.WriteInput("hello\n"));
    ASSERT_TRUE(p.WriteInput("world\n"));
    EXPECT_TRUE(p.CloseInput());
    EXPECT_EQ(p.ReadOutput(), "HELLO\nWORLD\n");
    EXPECT_TRUE(p.Wait().Success());

    // The buffered stream goes to the same pipe.
    TProcess q = Shell("cat", TStream::Pipe, TStream::Pipe);
    ASSERT_NE(q.InputStream(), nullptr);
    std::fputs("through a stream", q.InputStream());
    // The text reaches the child only through this close, so closing must also flush what the
    // stream buffered.
    EXPECT_TRUE(q.CloseInput());
    EXPECT_EQ(q.ReadOutput(), "through a stream");
    EXPECT_TRUE(q.Wait().Success());
}

TEST(Process, OutputPastTheLimitIsReadAndDropped) {
    // Far more than a pipe holds: a child left blocked on a full pipe would never end.
    TProcess p = Shell("i=0; while [ $i -lt 20000 ]; do echo 0123456789; i=$((i+1)); done",
                       TStream::Inherit, TStream::Pipe);
    // The limit keeps the first 15 bytes, one 11-byte line plus four digits. The rest of the
    // roughly 220000 bytes is still read and thrown away, which is why the child can finish.
    EXPECT_EQ(p.ReadOutput(15), "0123456789\n0123");
    EXPECT_TRUE(p.Wait().Success());
}

TEST(Process, InputToAChildThatStoppedReadingFailsWithoutEndingUs) {
    // The child closes its input and says so; reading the output first makes sure the input is
    // closed before the write.
    TProcess p = Shell("exec 0<&-; echo closed", TStream::Pipe, TStream::Pipe);
    EXPECT_EQ(p.ReadOutput(), "closed\n");
    // SIGPIPE's default action would end this test program here.
    EXPECT_FALSE(p.WriteInput(std::string(1 << 20, 'x')));
    EXPECT_TRUE(p.Wait().Success());
}

// Written only from the signal handler and read after the child has ended.
int SignalsSeen = 0;
extern "C" void CountSignal(int) {
    ++SignalsSeen;
}

// The child sends five signals while its output is open and five more after closing it, so
// ReadOutput and Wait are each interrupted five times. Getting "done\n", code 7 and a count of 10
// shows both calls carried on rather than returning early.
TEST(Process, ReadingAndWaitingGoOnThroughSignals) {
    // No SA_RESTART: each signal interrupts the read or the wait it arrives in.
    struct sigaction count {
    }, old{};
    count.sa_handler = CountSignal;
    sigemptyset(&count.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &count, &old), 0);
    SignalsSeen = 0;
    // Signals while we read, then (with the output closed) while we wait.
    const char* script = "signal() { for i in 1 2 3 4 5; do kill -USR1 $PPID; sleep 0.05; done; }"
                         "; signal; echo done; exec >&-; signal; exit 7";
    TProcess p = Shell(script, TStream::Inherit, TStream::Pipe);
    EXPECT_EQ(p.ReadOutput(), "done\n");
    TExitStatus s = p.Wait();
    // The old handler is put back before the checks, so a failing check can't leave the counter
    // installed.
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(s.Code, 7);
    EXPECT_EQ(SignalsSeen, 10);
}

// An ignored SIGINT and a blocked SIGTERM both carry over to a child. The child being ended by
// each shows TProcess puts back default handling and an empty mask before the program starts.
TEST(Process, AChildStartsWithDefaultSignalHandling) {
    // Ignored and blocked here; the child is still ended by each.
    auto oldInt = std::signal(SIGINT, SIG_IGN);
    sigset_t term, oldMask;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &oldMask);
    TExitStatus interrupted = Shell("kill -INT $$; exit 0").Wait();
    TExitStatus terminated = Shell("kill -TERM $$; exit 0").Wait();
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    std::signal(SIGINT, oldInt);
    EXPECT_EQ(interrupted.Signal, SIGINT);
    EXPECT_EQ(terminated.Signal, SIGTERM);
}

TEST(Process, TerminateEndsARunningChild) {
    // cat waits on a piped input that is never closed, so it is still running when Poll, which has
    // no status yet, and Terminate are called.
    TProcess p = Shell("exec cat", TStream::Pipe);
    EXPECT_FALSE(p.Poll().has_value());
    EXPECT_TRUE(p.Running());
    EXPECT_TRUE(p.Terminate());
    EXPECT_EQ(p.Wait().Signal, SIGTERM);
    EXPECT_FALSE(p.Running());
}

TEST(Process, AMissingProgramDoesNotStart) {
    // Covers both a path given in full and a name looked up on PATH; either way the error text is
    // the system's message for a missing file.
    for (bool search : {false, true}) {
        TProcess p;
        std::string program = search ? "imagesaver-no-such-program" : "/no/such/program";
        EXPECT_FALSE(p.Start({.Args = {program}, .FindOnPath = search})) << program;
        EXPECT_EQ(p.ErrorText(), "No such file or directory") << program;
        EXPECT_FALSE(p.Running());
    }
}

TEST(Process, ArgumentsReachTheProgramAsTheyAre) {
    TProcess p;
    // A shell would expand, split or run any of these.
    ASSERT_TRUE(p.Start({.Args = {"printf", "[%s]", "$HOME", "a b", "*", "; echo no", ""},
                         .FindOnPath = true,
                         .Output = TStream::Pipe}));
    // printf reuses its format for each argument, so every argument shows in brackets exactly as
    // passed, the empty one as "[]".
    EXPECT_EQ(p.ReadOutput(), "[$HOME][a b][*][; echo no][]");
    EXPECT_TRUE(p.Wait().Success());
}

// One variable is replaced, one added and one left as inherited. grep's count of 1 shows the
// replacement left no second copy, and the checks after Wait show the parent's own environment
// unchanged.
TEST(Process, EnvironmentAdditionsReachOnlyTheChild) {
    setenv("IMAGESAVER_PROCESS_KEPT", "kept", 1);
    setenv("IMAGESAVER_PROCESS_REPLACED", "old", 1);
    TProcess p;
    ASSERT_TRUE(p.Start({.Args = {"/bin/sh", "-c",
                                  "echo $IMAGESAVER_PROCESS_KEPT $IMAGESAVER_PROCESS_REPLACED "
                                  "$IMAGESAVER_PROCESS_ADDED; env | grep -c "
                                  "^IMAGESAVER_PROCESS_REPLACED="},
                         .Output = TStream::Pipe,
                         .Environment = {{"IMAGESAVER_PROCESS_REPLACED", "new"},
                                         {"IMAGESAVER_PROCESS_ADDED", "added"}}}));
    EXPECT_EQ(p.ReadOutput(), "kept new added\n1\n");
    EXPECT_TRUE(p.Wait().Success());
    EXPECT_STREQ(std::getenv("IMAGESAVER_PROCESS_REPLACED"), "old");
    EXPECT_EQ(std::getenv("IMAGESAVER_PROCESS_ADDED"), nullptr);
    unsetenv("IMAGESAVER_PROCESS_KEPT");
    unsetenv("IMAGESAVER_PROCESS_REPLACED");
}

TEST(Process, ErrorsGoToTheirFileAndNullStreamsAreEmpty) {
    testsupport::TempFolder dir;
    // The file starts with longer text, so the exact result shows the error file is emptied before
    // the child writes.
    std::string log = dir.Write("log", "an older run's text that is longer\n");
    TProcess p;
    // With a null input cat sees the end at once, and the null output discards "to-null"; only the
    // error line reaches the log.
    ASSERT_TRUE(p.Start({.Args = {"/bin/sh", "-c", "cat; echo to-null; echo said >&2"},
                         .Input = TStream::Null,
                         .Output = TStream::Null,
                         .ErrorFile = log}));
    EXPECT_TRUE(p.Wait().Success());
    EXPECT_EQ(testsupport::ReadFile(log), "said\n");
}

TEST(Process, ANewSessionIsTheChildsOwn) {
    TProcess p;
    ASSERT_TRUE(p.Start({.Args = {"/bin/sh", "-c", "cat /proc/$$/stat"},
                         .Output = TStream::Pipe,
                         .NewSession = true}));
    std::istringstream stat(p.ReadOutput());
    EXPECT_TRUE(p.Wait().Success());
    // pid (name) state ppid pgrp session
    std::string pid, name, state, ppid, group, session;
    // The shell's name has no space, so plain >> splits the fields correctly. The process being
    // its own session leader and group leader shows the new session was made.
    stat >> pid >> name >> state >> ppid >> group >> session;
    EXPECT_EQ(session, pid);
    EXPECT_EQ(group, pid);
}

} // namespace
