// The Windows program while its window layer is still to come: the long options (settings
// dump, rendering, gallery, scrambling) work; the screen-saver roles say plainly that they
// are missing rather than doing nothing.
#include "app/LongOptions.h"
#include "platform/win/WinText.h"

#include <iostream>
#include <string>
#include <vector>

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

int main(int, char**) {
    // The arguments as UTF-8 whatever the code page, so any file name passes through.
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

    if (app::IsLongOption(argc, argv.data()))
        return app::RunLongOption(argc, argv.data());
    std::cerr << "imagesaver: this Windows build has no show, settings dialog or preview yet; "
                 "run it with --help for what it offers\n";
    return 2;
}
