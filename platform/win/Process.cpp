/*
 * Starts one child process and talks to it. Each of the child's standard streams can be a pipe,
 * our own stream, or the null device, and its errors can also go to a file. Start makes the pipes
 * and inheritable handles, builds the quoted command line and an optional merged environment
 * block, then keeps our pipe ends in FInput and FOutput and the process handle in FHandle. A
 * handle of -1 is closed, and FId 0 means no child. After Start, callers write or stream input and
 * call CloseInput so the child sees its input end. They then call ReadOutput until the pipe
 * breaks, and finally Wait or Poll, which close the process handle and clear FId.
 */
#include "platform/Process.h"

#include "platform/win/WinText.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace platform {

namespace {

// The status given when there is no child or its exit code cannot be read.
constexpr TExitStatus Lost{-1, 0};

HANDLE AsHandle(intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

// Leaves -1 behind, so a second call on the same field closes nothing.
void CloseHandleOf(intptr_t& h) {
    if (h != -1)
        ::CloseHandle(AsHandle(h));
    h = -1;
}

// One argument as the C runtime's command-line parser reads it back: quoted when it holds a
// blank or a quote (or is empty), with the backslashes before a quote doubled.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    // An empty argument is still quoted, as "", so it keeps its place among the arguments.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes count only before a quote. For a, backslash, quote, b, the loop writes a,
        // then 1*2+1 = 3 backslashes and the quote, then b, giving "a\\\"b" inside the outer
        // quotes.
        line.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        line += c;
    }
    line.append(slashes * 2, L'\\');
    line += L'"';
}

// This process's environment block with the additions over it: "NAME=value" strings, each
// ended by a zero, and one more zero at the end. Names match without regard to case.
std::wstring EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& added) {
    // The names are widened once, both to match existing entries and to write the new ones.
    std::vector<std::wstring> names;
    for (const auto& a : added)
        names.push_back(win::Widen(a.first));
    std::wstring block;
    wchar_t* own = ::GetEnvironmentStringsW();
    // Walks the block entry by entry up to the empty string that ends it. When
    // GetEnvironmentStringsW gives null, the block holds only the additions.
    for (const wchar_t* e = own; e && *e; e += wcslen(e) + 1) {
        std::wstring_view entry = e;
        // Entries such as "=C:=C:\\" name a drive's folder: their name starts after the "=".
        size_t eq = entry.find(L'=', 1);
        // Only an entry whose name has exactly the added name's length and matches it can be
        // dropped, so adding "path" replaces "Path=...". An entry with no "=" after its first
        // character gives npos and is kept.
        bool replaced = std::any_of(names.begin(), names.end(), [&](const std::wstring& n) {
            return eq == n.size() && ::CompareStringOrdinal(entry.data(), int(eq), n.c_str(),
                                                            int(n.size()), TRUE) == CSTR_EQUAL;
        });
        if (!replaced)
            block.append(entry).push_back(L'\0');
    }
    if (own)
        ::FreeEnvironmentStringsW(own);
    // The additions come after every kept entry, in the order given.
    for (size_t i = 0; i < added.size(); ++i)
        block.append(names[i] + L"=" + win::Widen(added[i].second)).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// CreateProcessW is called with inheritance on, so only handles flagged here, or opened as
// inheritable, reach the child. Null and invalid handles (GetStdHandle can return either) are left
// as they are.
HANDLE Inheritable(HANDLE h) {
    if (h != INVALID_HANDLE_VALUE && h != nullptr)
        ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return h;
}

// Opened as inheritable from the start, so the handle can go straight to the child.
HANDLE OpenNull(bool write) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return ::CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
}

TExitStatus StatusOf(HANDLE process) {
    DWORD code = 0;
    if (!::GetExitCodeProcess(process, &code))
        return Lost;
    return TExitStatus{int(code), 0};
}

} // namespace

std::string TExitStatus::Describe() const {
    return "ended with code " + std::to_string(Code);
}

// Fails without a program or while a child is held (FId not 0); FError then says which.
bool TProcess::Start(const TProcessOptions& options) {
    FError.clear();
    if (FId != 0 || options.Args.empty()) {
        FError = options.Args.empty() ? "no program named" : "a child is already running";
        return false;
    }
    // The child's ends are made inheritable, ours are not: the child holds only its own.
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr;
    std::vector<HANDLE> opened;
    // Closes our pipe ends and every handle in opened, records the system's text for the error and
    // returns false, so each "return fail(...)" ends Start with nothing left open.
    auto fail = [&](DWORD error) {
        for (HANDLE h : {inWrite, outRead})
            if (h)
                ::CloseHandle(h);
        for (HANDLE h : opened)
            ::CloseHandle(h);
        FError = win::ErrorText(error);
        return false;
    };
    SECURITY_ATTRIBUTES noInherit{sizeof noInherit, nullptr, FALSE};
    if (options.Input == TStream::Pipe) {
        if (!::CreatePipe(&inRead, &inWrite, &noInherit, 0))
            return fail(::GetLastError());
        // The child's read end goes into opened because our copy is closed once the child holds
        // its own.
        opened.push_back(childIn = Inheritable(inRead));
    }
    if (options.Output == TStream::Pipe) {
        if (!::CreatePipe(&outRead, &outWrite, &noInherit, 0))
            return fail(::GetLastError());
        opened.push_back(childOut = Inheritable(outWrite));
    }
    // Null opens the null device. Inherit, or Pipe whose pipe was not made here, passes our own
    // standard handle. A Pipe end already set is kept.
    auto stream = [&](TStream how, DWORD own, bool write, HANDLE& to) {
        if (how == TStream::Null) {
            to = OpenNull(write);
            if (to == INVALID_HANDLE_VALUE)
                return false;
            opened.push_back(to);
        } else if (how == TStream::Inherit || (how == TStream::Pipe && !to)) {
            to = ::GetStdHandle(own);
        }
        return true;
    };
    if (!stream(options.Input, STD_INPUT_HANDLE, false, childIn) ||
        !stream(options.Output, STD_OUTPUT_HANDLE, true, childOut))
        return fail(::GetLastError());
    // An error file overrides options.Errors; CREATE_ALWAYS empties any file already there.
    if (!options.ErrorFile.empty()) {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        childErr = ::CreateFileW(win::Widen(options.ErrorFile).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (childErr == INVALID_HANDLE_VALUE)
            return fail(::GetLastError());
        opened.push_back(childErr);
    } else if (!stream(options.Errors == TStream::Pipe ? TStream::Inherit : options.Errors,
                       STD_ERROR_HANDLE, true, childErr)) {
        return fail(::GetLastError());
    }

    std::wstring line;
    for (const std::string& arg : options.Args) {
        if (!line.empty())
            line += L' ';
        // The command line repeats Args[0] as its first word, as the child's runtime expects.
        AppendQuoted(line, win::Widen(arg));
    }
    std::wstring program = win::Widen(options.Args[0]);
    std::wstring env;
    // Without additions env stays empty and null is passed, so the child gets this process's
    // environment as it is.
    if (!options.Environment.empty())
        env = EnvironmentWith(options.Environment);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = childIn;
    si.hStdOutput = childOut;
    si.hStdError = childErr;
    PROCESS_INFORMATION pi{};
    // Needed because EnvironmentWith builds a UTF-16 block.
    DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    if (options.NewSession)
        flags |= DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
    // Without FindOnPath the name is the program's path as given; with it, the system looks
    // for the first word of the command line (adding ".exe") in its usual places and on PATH.
    BOOL ok = ::CreateProcessW(options.FindOnPath ? nullptr : program.c_str(), line.data(), nullptr,
                               nullptr, TRUE, flags, env.empty() ? nullptr : env.data(), nullptr,
                               &si, &pi);
    if (!ok)
        return fail(::GetLastError());
    ::CloseHandle(pi.hThread);
    // Our copies of the child's ends are closed so each pipe breaks once the child closes its own.
    // ReadOutput relies on this to stop.
    for (HANDLE h : opened)
        ::CloseHandle(h);
    FInput = inWrite ? reinterpret_cast<intptr_t>(inWrite) : -1;
    FOutput = outRead ? reinterpret_cast<intptr_t>(outRead) : -1;
    FHandle = reinterpret_cast<intptr_t>(pi.hProcess);
    FId = long(pi.dwProcessId);
    return true;
}

// Goes through the FILE once InputStream has made one, so buffered and direct writes stay in
// order.
bool TProcess::WriteInput(std::string_view data) {
    if (FInput == -1)
        return false;
    if (FInputStream)
        return std::fwrite(data.data(), 1, data.size(), FInputStream) == data.size() &&
               std::fflush(FInputStream) == 0;
    while (!data.empty()) {
        // WriteFile takes a DWORD count, so at most 1 GiB goes per call. Partial writes loop, and
        // a write of zero bytes is a failure.
        DWORD chunk = DWORD(std::min<size_t>(data.size(), 1u << 30)), n = 0;
        if (!::WriteFile(AsHandle(FInput), data.data(), chunk, &n, nullptr) || n == 0)
            return false;
        data.remove_prefix(n);
    }
    return true;
}

// After this the FILE owns FInput; closing it closes the handle. Null when no descriptor could be
// made.
std::FILE* TProcess::InputStream() {
    if (!FInputStream && FInput != -1) {
        int fd = ::_open_osfhandle(FInput, _O_WRONLY | _O_BINARY);
        if (fd < 0)
            return nullptr;
        FInputStream = ::_fdopen(fd, "wb");
    }
    return FInputStream;
}

bool TProcess::CloseInput() {
    bool ok = true;
    if (FInputStream) {
        // FInput is set to -1 before CloseHandleOf, so the handle fclose already closed is not
        // closed again.
        ok = std::fclose(FInputStream) == 0; // closes the handle too
        FInputStream = nullptr;
        FInput = -1;
    }
    CloseHandleOf(FInput);
    return ok;
}

// Reads past limit and drops the rest, so the child never blocks on a full pipe. With limit 100
// and 200 bytes written, the first 100 are kept. The handle is closed after, so a second call
// returns empty text.
std::string TProcess::ReadOutput(size_t limit) {
    std::string text;
    if (FOutput == -1)
        return text;
    char buffer[65536];
    DWORD n = 0;
    // A broken pipe is the end: the child and everything it started have closed theirs.
    while (::ReadFile(AsHandle(FOutput), buffer, sizeof buffer, &n, nullptr) && n > 0)
        if (text.size() < limit)
            text.append(buffer, std::min(size_t(n), limit - text.size()));
    CloseHandleOf(FOutput);
    return text;
}

// Blocks with no timeout, then frees the process handle; a second call gives Lost.
TExitStatus TProcess::Wait() {
    if (FId == 0)
        return Lost;
    ::WaitForSingleObject(AsHandle(FHandle), INFINITE);
    TExitStatus status = StatusOf(AsHandle(FHandle));
    CloseHandleOf(FHandle);
    FId = 0;
    return status;
}

// A zero timeout only tests the handle: null while the child runs, else its status taken through
// Wait.
std::optional<TExitStatus> TProcess::Poll() {
    if (FId == 0)
        return Lost;
    if (::WaitForSingleObject(AsHandle(FHandle), 0) == WAIT_TIMEOUT)
        return std::nullopt;
    return Wait();
}

// The child ends with code 1, but is not reaped: Wait or Poll still frees its handle.
bool TProcess::Terminate() {
    return FId != 0 && ::TerminateProcess(AsHandle(FHandle), 1);
}

// Forgets the child without waiting: it keeps running, and Start may begin another.
void TProcess::Detach() {
    ClosePipes();
    CloseHandleOf(FHandle);
    FId = 0;
}

void TProcess::ClosePipes() {
    CloseInput();
    CloseHandleOf(FOutput);
}

// Returns only when the child cannot start, with the reason. Otherwise this process exits with the
// child's code, or -1 when that code is lost.
std::string RunInstead(const std::vector<std::string>& args) {
    TProcess child;
    if (!child.Start({.Args = args}))
        return child.ErrorText();
    std::exit(child.Wait().Code);
}

} // namespace platform
