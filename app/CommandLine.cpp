#include "app/CommandLine.h"

#include "app/Forms.h"
#include "platform/StrToInt.h"

namespace app {

TRunMode RunMode = TRunMode::Settings;
uint32_t ParentWindow = 0;
uint32_t SavedForegroundWindow = 0;

void ReadParentWindow(const std::string& param) {
    int32_t value;
    ParentWindow = platform::TryStrToInt(param, value) ? uint32_t(value) : 0;
}

void ParseCommandLine(const std::vector<std::string>& args) {
    RunMode = TRunMode::Settings;
    if (args.size() < 2)
        return;
    // The switch character itself ("/", "-" or anything) is dropped unseen; only the letter
    // after it counts. A parameter too short to have one asks for the show, like any
    // letter without a meaning of its own.
    const std::string& first = args[1];
    char letter = first.size() >= 2 ? first[1] : '\0';
    if (letter >= 'a' && letter <= 'z')
        letter = char(letter - 'a' + 'A');
    bool hasSecond = args.size() >= 3;
    switch (letter) {
    case 'A':
        if (hasSecond) {
            RunMode = TRunMode::ChangePassword;
            ReadParentWindow(args[2]);
        }
        break;
    case 'C':
        RunMode = TRunMode::SettingsAsked;
        break;
    case 'P':
        if (hasSecond) {
            RunMode = TRunMode::Preview;
            ReadParentWindow(args[2]);
        }
        break;
    default:
        RunMode = TRunMode::Show;
        SavedForegroundWindow = CurrentForegroundWindow();
        break;
    }
}

void ParseCommandLine(int argc, char** argv) {
    ParseCommandLine(std::vector<std::string>(argv, argv + argc));
}

} // namespace app
