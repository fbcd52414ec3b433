/*
 * Sends a run whose first parameter begins with "--" to one command function, chosen by exact
 * name, and passes it the parameters that follow. Each command returns the exit code. The usage
 * text is kept here and is followed by the watch help and the hack-option help. A name that
 * matches no command prints the message and the usage to stderr and returns 2.
 */
#include "app/LongOptions.h"

#include "app/CheckSaver.h"
#include "app/HackOptions.h"
#include "app/NewSaver.h"
#include "app/SettingsCommand.h"
#include "app/Watch.h"

#include "settings/ExtraSettings.h"
#include "settings/MediaLists.h"
#include "settings/SaverSetting.h"

#include <cstring>
#include <iostream>

#ifndef IMAGESAVER_VERSION
// Used when the build defines no version; --version prints it unchanged.
#define IMAGESAVER_VERSION "0"
#endif

namespace app {

namespace {

// Writes to any stream: --help sends it to stdout, and a usage error sends it to stderr.
void PrintUsage(std::ostream& out) {
    out << "Usage: imagesaver [switch [window]]\n"
           "       imagesaver --option [arguments]\n"
           "\n"
           "A photo slideshow screen saver. A saver is a copy of this program under its own\n"
           "name beside its settings file <name>.002.\n"
           "\n"
           "Switches, as a screen saver is started:\n"
           "  (none)                 open the settings dialog\n"
           "  /c                     open the settings dialog\n"
           "  /s                     show the slideshow full-screen\n"
           "  /p WINDOW              show a preview inside the given window\n"
           "  /a WINDOW              change the screen-saver password\n"
           "  -root | -window-id WINDOW\n"
           "                         run inside an xscreensaver window (also\n"
           "                         $XSCREENSAVER_WINDOW; --root and --window-id too)\n"
           "\n"
           "Options:\n"
           "  --help                 print this help and exit\n"
           "  --version              print the version and exit\n"
           "  --dump-settings        print the paths, settings and media lists this saver\n"
           "                         uses, one Name=Value per line\n"
           "  --check [--all]        try every picture and music file this saver uses and\n"
           "                         name those that cannot be shown or played, and why\n"
           "                         (--all: list the good ones too); exit 1 when no\n"
           "                         picture can be shown\n"
           "  --render --old FILE --new FILE --style N --progress P [--step S] [--seed K]\n"
           "           --out FILE    draw one transition frame without a display\n"
           "  --gallery --old FILE --new FILE [--progress P] [--size WxH] --out FILE.png\n"
           "                         draw all effects side by side at one progress\n"
           "  --list-effects         print the number and name of every effect\n"
           "  --scramble IN OUT      write the scrambled form of a picture file\n"
           "  --export OUT [--size WxH] [--fps N] [--seconds S | --rounds N] [--seed K]\n"
           "                         write this saver's slideshow as a video (.y4m, .mp4,\n"
           "                         .webm, .mkv) or as PNG frames into a folder (OUT/)\n"
           "  --new-saver NAME --pictures DIR [--pictures DIR ...] [--music DIR ...]\n"
           "           [--interval S] [--shuffle] [--title TEXT] [--dir D] [--force]\n"
           "                         make a saver NAME showing the pictures of these folders\n"
           "                         (stretched to fit, captions off, every effect, S seconds\n"
           "                         a picture, default 5): NAME.002 and the program NAME\n"
           "                         beside it in D, default $XDG_DATA_HOME/imagesaver/savers\n"
           "  --list-savers [--dir D]\n"
           "                         list the savers in that folder and their picture counts\n"
           "  --settings             open the settings dialog of your own saver (the watched\n"
           "                         one, else the newest; made from your pictures folder\n"
           "                         as Photos when you have none)\n";
    PrintWatchHelp(out);
    PrintHackOptionsHelp(out);
}

// Prints the one-line message and then the whole usage; 2 is the exit code for bad arguments.
int UsageError(const std::string& message) {
    std::cerr << "imagesaver: " << message << "\n";
    PrintUsage(std::cerr);
    return 2;
}

} // namespace

bool IsLongOption(int argc, char** argv) {
    // Only argv[1] is looked at. "--root" passes this test as well, which is why main asks
    // IsHackMode first.
    return argc > 1 && std::strncmp(argv[1], "--", 2) == 0;
}

int DumpSettingsCommand(const std::vector<std::string>& args) {
    if (!args.empty())
        return UsageError("--dump-settings takes no arguments");
    // The saver's settings and media lists are loaded before either group is printed.
    settings::LoadSaverData();
    settings::DumpSettings(std::cout);
    settings::DumpExtraSettings(std::cout);
    std::cout.flush();
    // The flush comes before the check, so that a failed write to stdout, such as a closed pipe,
    // gives exit code 1.
    return std::cout ? 0 : 1;
}

int RunLongOption(int argc, char** argv) {
    // Requires argc > 1, as IsLongOption ensures; rest leaves out both the program and the option.
    std::vector<std::string> rest(argv + 2, argv + argc);
    std::string opt = argv[1];
    if (opt == "--render")
        return RenderCommand(rest);
    if (opt == "--gallery")
        return GalleryCommand(rest);
    if (opt == "--export")
        return ExportCommand(rest);
    if (opt == "--list-effects")
        return ListEffectsCommand(rest);
    if (opt == "--scramble")
        return ScrambleCommand(rest);
    if (opt == "--new-saver")
        return NewSaverCommand(rest);
    if (opt == "--list-savers")
        return ListSaversCommand(rest);
    if (opt == "--settings")
        return SettingsCommand(rest);
    // Two names share one test and are then told apart, each going to its own command.
    if (opt == "--use-saver" || opt == "--watch")
        return opt == "--watch" ? WatchCommand(rest) : UseSaverCommand(rest);
    if (opt == "--dump-settings")
        return DumpSettingsCommand(rest);
    if (opt == "--check")
        return CheckCommand(rest);
    if (opt == "--help") {
        PrintUsage(std::cout);
        return 0;
    }
    if (opt == "--version") {
        std::cout << "imagesaver " << IMAGESAVER_VERSION << "\n";
        return 0;
    }
    // Also reached by hack spellings such as "--window-id" when main has not first ruled out hack
    // mode.
    return UsageError("unknown option " + opt);
}

} // namespace app
