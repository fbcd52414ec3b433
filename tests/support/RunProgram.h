/*
 * Builds argv and envp from the caller's strings before forking, so the child only redirects its
 * standard streams and calls execve. The parent waits for it, then reads the two files the child
 * wrote in scratchDir. Output goes through files, not pipes, so waiting for the child first cannot
 * stall on a full pipe.
 */
#pragma once
// Runs the real program as a child process with a chosen environment and collects its exit
// code and output. The display is always taken away so no run can open a window.

#include "support/TempFolder.h"

#include <fcntl.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

struct RunResult {
    int ExitCode = -1;
    std::string Out, Err;
};

inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& env,
                            const std::string& scratchDir) {
    std::vector<std::string> envStrings;
    // Keeps each inherited variable except the display ones and any name the caller sets, so a
    // name in env appears once, with the caller's value.
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        std::string name = s.substr(0, s.find('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "XSCREENSAVER_WINDOW" ||
            env.count(name))
            continue;
        envStrings.push_back(s);
    }
    for (const auto& [name, value] : env)
        envStrings.push_back(name + "=" + value);
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    // argv and envp point into argStrings and envStrings, which must stay alive until the child
    // has called execve.
    std::vector<char*> argv, envp;
    for (auto& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string outPath = scratchDir + "/run.out", errPath = scratchDir + "/run.err";
    pid_t pid = ::fork();
    if (pid == 0) {
        // Both files are truncated on each run, so a second run in the same scratchDir replaces
        // the first one's output.
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    RunResult r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A normal exit gives its own code; death by a signal gives 128 plus the signal's number, e.g.
    // SIGKILL (9) gives 137. A failed execve exits with 127.
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.Out = ReadFile(outPath);
    r.Err = ReadFile(errPath);
    return r;
}

} // namespace testsupport
