// The Windows entry: the command line as UTF-8 whatever the code page, so any file name passes
// through, then the program's one main (Main.cpp, compiled as ImagesaverMain here). A program
// of the window subsystem has no console of its own: the long options, tools of a command
// line, write to the console of whoever started them.
#include "platform/win/WinText.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

int ImagesaverMain(int argc, char** argv);

namespace {

bool HasStream(DWORD which) {
    HANDLE h = ::GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

void UseParentConsole() {
    if (HasStream(STD_OUTPUT_HANDLE) && HasStream(STD_ERROR_HANDLE))
        return;
    if (!::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!HasStream(STD_OUTPUT_HANDLE))
        std::freopen("CONOUT$", "w", stdout);
    if (!HasStream(STD_ERROR_HANDLE))
        std::freopen("CONOUT$", "w", stderr);
}

} // namespace

int main(int, char**) {
    int argc = 0;
    wchar_t** wargv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(platform::win::Narrow(wargv[i]));
    ::LocalFree(wargv);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (argc > 1 && std::strncmp(argv[1], "--", 2) == 0)
        UseParentConsole();
    return ImagesaverMain(argc, argv.data());
}
