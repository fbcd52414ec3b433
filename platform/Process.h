#pragma once
// Starting another program. Its arguments are handed over one by one, never through a shell,
// so no argument is ever read as a command. The child starts with the signal handling a
// program expects (nothing blocked, nothing caught or ignored), whatever this process does
// with its own signals. Every wait for it goes on through interrupting signals.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Where one of the child's standard streams goes.
enum class TStream {
    Inherit, // this process's own
    Null,    // nowhere: reads see the end at once, writes are thrown away
    Pipe,    // to this process, through TProcess's input and output calls
};

struct TProcessOptions {
    // [0] names the program: a path, or with FindOnPath a bare name looked for on PATH.
    std::vector<std::string> Args{};
    bool FindOnPath = false;
    TStream Input = TStream::Inherit;
    TStream Output = TStream::Inherit;
    // Pipe is not offered: a child that fills its error pipe while we wait for its output
    // would hang both. ErrorFile keeps what it says instead.
    TStream Errors = TStream::Inherit;
    // When given, the errors go to this file, made afresh; Errors is then not used.
    std::string ErrorFile{};
    // Variables set for the child over this process's environment (which stays as it is).
    std::vector<std::pair<std::string, std::string>> Environment{};
    // A session of its own, away from this process's terminal, so it outlives both.
    bool NewSession = false;
};

struct TExitStatus {
    int Code = 0;   // the exit code; for a child killed by a signal, 128 + the signal
    int Signal = 0; // the signal that killed it, or 0 (always 0 on Windows)
    bool Success() const { return Code == 0 && Signal == 0; }
    // "ended with code 3" or "was killed by signal 15 (Terminated)".
    std::string Describe() const;
};

// One child. Destroying a TProcess closes its pipes, then waits for a child that has not been
// waited for or detached: a filter whose input ends, ends.
class TProcess {
public:
    TProcess() = default;
    ~TProcess();
    TProcess(TProcess&& other) noexcept;
    TProcess& operator=(TProcess&& other) noexcept;
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    // False when the program could not be started (it does not exist, may not be run, ...);
    // ErrorText() then says why. A TProcess starts one child in its life.
    bool Start(const TProcessOptions& options);
    const std::string& ErrorText() const { return FError; }

    // Started, and neither waited for to its end nor detached.
    bool Running() const { return FId != 0; }
    // The system's number for the child (its process id).
    long Id() const { return FId; }

    // All of data to the child's input pipe. False when the child no longer reads it (it has
    // closed it or ended); this process is never stopped by the broken pipe.
    bool WriteInput(std::string_view data);
    // The input pipe as a buffered stream for the writer that wants one; the TProcess keeps
    // it. Writes to a pipe nobody reads fail, or raise SIGPIPE where it is not ignored.
    std::FILE* InputStream();
    // Ends the input (the child reads its end); false when buffered input could not be
    // written.
    bool CloseInput();
    // The child's output until it closes it (usually at its end), at most limit bytes of it:
    // the rest is read and dropped so the child is never left blocked on a full pipe. Write
    // the input first: a child that answers more than a pipe holds before it has read all of
    // its input would otherwise wait for us while we wait for it.
    std::string ReadOutput(size_t limit = std::string::npos);

    // Waits for the child's end.
    TExitStatus Wait();
    // Its end if it has ended, without waiting.
    std::optional<TExitStatus> Poll();
    // Asks it to end: SIGTERM on POSIX, which a program can catch to end cleanly; Windows
    // ends it outright. Still to be waited for.
    bool Terminate();
    // Lets it run on by itself; its end is collected in the background, so it never stays
    // behind as a zombie.
    void Detach();

private:
    void ClosePipes();

    long FId = 0;
    // The pipes' ends on this side and the process handle: file descriptors on POSIX, handles
    // on Windows; -1 for none.
    intptr_t FInput = -1;
    intptr_t FOutput = -1;
    intptr_t FHandle = -1;
    std::string FError;
    std::FILE* FInputStream = nullptr;
};

// Runs a program in place of this one, with this process's streams (on Windows, waits for it
// and ends with its exit code). Returns only when it cannot be run, with the reason.
std::string RunInstead(const std::vector<std::string>& args);

} // namespace platform
