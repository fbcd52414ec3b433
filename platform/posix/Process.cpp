/*
 * Starts child programs with posix_spawn and gives each one pipes, /dev/null, a file or this
 * process's own streams as its standard streams, with an optional extended environment and an
 * optional new session. The caller can then write to the child, read from it, wait for it, poll
 * it, send it SIGTERM or give it up. TProcess keeps the child's id and the parent's two pipe ends;
 * Start comes first, and Wait, Poll or Detach clear the id so the same object can start another
 * child. RunInstead replaces this process with another program.
 */
#include "platform/Process.h"
#include "platform/posix/HoldSignal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process environment, passed unchanged to a child unless options add variables.
extern char** environ;

namespace platform {

namespace {

// A child killed by signal 15 gets Code 143 (128 plus the signal); otherwise Code is its exit
// status.
TExitStatus StatusOf(int status) {
    TExitStatus s;
    if (WIFSIGNALED(status)) {
        s.Signal = WTERMSIG(status);
        s.Code = 128 + s.Signal;
    } else {
        s.Code = WEXITSTATUS(status);
    }
    return s;
}

// What a wait answers for a child that is gone without a status (reaped elsewhere).
constexpr TExitStatus Lost{-1, 0};

// Setting -1 makes a second call do nothing.
void CloseFd(intptr_t& fd) {
    if (fd >= 0)
        ::close(int(fd));
    fd = -1;
}

// A pipe end moved above the standard streams: the child's dup2 onto its own number would
// leave it as it is, close-on-exec mark included, and the child would start without it.
bool AboveStandardStreams(int& fd) {
    if (fd > 2)
        return true;
    // F_DUPFD_CLOEXEC takes the lowest free number from 3 up; the low original is closed whether
    // or not the copy succeeded.
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
    return moved >= 0;
}

std::vector<std::string>
EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& added) {
    std::vector<std::string> env;
    // An added variable replaces an inherited one of the same name: "PATH=…" is dropped when PATH
    // is added, but "PATHX=…" stays because the character after the name must be '='.
    for (char** e = environ; *e; ++e) {
        std::string_view entry = *e;
        bool replaced = std::any_of(added.begin(), added.end(), [&](const auto& a) {
            return entry.size() > a.first.size() &&
                   entry.compare(0, a.first.size(), a.first) == 0 && entry[a.first.size()] == '=';
        });
        if (!replaced)
            env.emplace_back(entry);
    }
    for (const auto& [name, value] : added)
        env.push_back(name + "=" + value);
    return env;
}

// The pointers lead into strings, which must outlive the spawn; the final null ends the list as
// exec requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

std::string TExitStatus::Describe() const {
    if (Signal != 0)
        return "was killed by signal " + std::to_string(Signal) + " (" + strsignal(Signal) + ")";
    return "ended with code " + std::to_string(Code);
}

bool TProcess::Start(const TProcessOptions& options) {
    FError.clear();
    // One child per object: FId stays non-zero until Wait or Poll sees the child end, or Detach
    // gives it up.
    if (FId != 0 || options.Args.empty()) {
        FError = options.Args.empty() ? "no program named" : "a child is already running";
        return false;
    }
    // Both ends are closed on exec: only the child's own copy (made by dup2) reaches it, so no
    // later child holds a pipe open and keeps its reader from seeing the end.
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    auto fail = [&](int error) {
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0)
                ::close(fd);
        FError = std::strerror(error);
        return false;
    };
    if (options.Input == TStream::Pipe &&
        (::pipe2(in, O_CLOEXEC) != 0 || !AboveStandardStreams(in[0])))
        return fail(errno);
    if (options.Output == TStream::Pipe &&
        (::pipe2(out, O_CLOEXEC) != 0 || !AboveStandardStreams(out[1])))
        return fail(errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Inherit adds no action, so the child shares this process's stream.
    auto connect = [&](int fd, TStream how, int pipeEnd) {
        if (how == TStream::Pipe)
            posix_spawn_file_actions_adddup2(&actions, pipeEnd, fd);
        else if (how == TStream::Null)
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                             fd == 0 ? O_RDONLY : O_WRONLY, 0);
    };
    connect(0, options.Input, in[0]);
    connect(1, options.Output, out[1]);
    // A named ErrorFile is truncated; Pipe is not offered for errors and falls back to inheriting.
    if (!options.ErrorFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, options.ErrorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else
        connect(2, options.Errors == TStream::Pipe ? TStream::Inherit : options.Errors, -1);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with nothing blocked and every signal at its default, whatever this process
    // holds or handles, such as a SIGPIPE held by THoldSignal.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.NewSession)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);

    std::vector<std::string> args = options.Args;
    std::vector<char*> argv = Pointers(args);
    std::vector<std::string> env;
    std::vector<char*> envp;
    // Without added variables the child gets environ as it is.
    if (!options.Environment.empty()) {
        env = EnvironmentWith(options.Environment);
        envp = Pointers(env);
    }
    pid_t pid = 0;
    int rc = (options.FindOnPath ? posix_spawnp : posix_spawn)(
        &pid, argv[0], &actions, &attr, argv.data(), envp.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns its error number rather than setting errno.
    if (rc != 0)
        return fail(rc);
    // The child's ends are closed here so end of file and broken pipe show once the child's own
    // copies close.
    if (in[0] >= 0)
        ::close(in[0]);
    if (out[1] >= 0)
        ::close(out[1]);
    FInput = in[1];
    FOutput = out[0];
    FId = pid;
    return true;
}

bool TProcess::WriteInput(std::string_view data) {
    if (FInput < 0)
        return false;
    // A gone reader makes the write fail with EPIPE rather than end this process.
    posix::THoldSignal hold(SIGPIPE);
    // Once InputStream has been handed out, writes go through it, keeping their order with what
    // the caller buffered there.
    if (FInputStream)
        return std::fwrite(data.data(), 1, data.size(), FInputStream) == data.size() &&
               std::fflush(FInputStream) == 0;
    while (!data.empty()) {
        ssize_t n = ::write(int(FInput), data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}

std::FILE* TProcess::InputStream() {
    if (!FInputStream && FInput >= 0)
        FInputStream = ::fdopen(int(FInput), "wb");
    return FInputStream;
}

bool TProcess::CloseInput() {
    bool ok = true;
    if (FInputStream) {
        posix::THoldSignal hold(SIGPIPE);
        ok = std::fclose(FInputStream) == 0; // closes the pipe too
        FInputStream = nullptr;
        FInput = -1;
    }
    // After fclose FInput is already -1; otherwise the raw descriptor is closed here.
    CloseFd(FInput);
    return ok;
}

std::string TProcess::ReadOutput(size_t limit) {
    std::string text;
    if (FOutput < 0)
        return text;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(int(FOutput), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Reading goes on past the limit, discarding the rest, so the child never blocks on a full
        // pipe; with limit 10 and 25 bytes sent, the first 10 are kept.
        if (text.size() < limit)
            text.append(buffer, std::min(size_t(n), limit - text.size()));
    }
    CloseFd(FOutput);
    return text;
}

TExitStatus TProcess::Wait() {
    if (FId == 0)
        return Lost;
    int status = 0;
    pid_t got;
    // A failure other than interruption, as for a child already reaped, gives Lost.
    while ((got = ::waitpid(pid_t(FId), &status, 0)) < 0 && errno == EINTR) {
    }
    FId = 0;
    return got < 0 ? Lost : StatusOf(status);
}

std::optional<TExitStatus> TProcess::Poll() {
    if (FId == 0)
        return Lost;
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(pid_t(FId), &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    // 0 means the child still runs; FId stays for the next poll.
    if (got == 0)
        return std::nullopt;
    FId = 0;
    return got < 0 ? Lost : StatusOf(status);
}

bool TProcess::Terminate() {
    // This only asks the child to end; Wait or Poll still collects it.
    return FId != 0 && ::kill(pid_t(FId), SIGTERM) == 0;
}

void TProcess::Detach() {
    ClosePipes();
    if (FId == 0)
        return;
    pid_t pid = pid_t(FId);
    FId = 0;
    // A detached thread reaps the child so it is not left a zombie, while this object is free for
    // another child.
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

void TProcess::ClosePipes() {
    CloseInput();
    CloseFd(FOutput);
}

// On success execv never returns, so any text returned is the reason it failed. argv[0] is used as
// a path, with no PATH search.
std::string RunInstead(const std::vector<std::string>& args) {
    if (args.empty())
        return "no program named";
    std::vector<std::string> copies = args;
    std::vector<char*> argv = Pointers(copies);
    ::execv(argv[0], argv.data());
    return std::strerror(errno);
}

} // namespace platform
