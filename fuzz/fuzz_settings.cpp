// The settings loader: settings file text in, the settings record out. The record is also
// saved and loaded again, which must give the same record: a save loses nothing a load gave.
#include "FuzzSupport.h"
#include "platform/IniFile.h"
#include "settings/SaverSetting.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The record as text. A lone carriage return inside a value counts as a blank: a save writes
// every value as one line, with line breaks turned into blanks.
std::string Record() {
    std::ostringstream out;
    settings::DumpSettings(out);
    std::string text = out.str();
    for (char& c : text)
        if (c == '\r')
            c = ' ';
    return text;
}

void Load() {
    using namespace settings;
    SaverSetting = TSaverSetting{};
    ScratchList = ResetList(nullptr);
    SettingsIni = std::make_unique<platform::TIniFile>(SettingsFileName);
    LoadSettings();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace settings;
    static const bool ready = [] {
        ProgramDir = fuzzsupport::ScratchFolder();
        DataFolder = ProgramDir;
        SaverBaseName = "Saver";
        SettingsFileName = ProgramDir + "Saver.002";
        return true;
    }();
    (void)ready;
    {
        std::ofstream out(SettingsFileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    Load();
    const std::string first = Record();
    SaveSettings();
    Load();
    if (Record() != first) {
        std::fprintf(stderr, "record changed by a save:\n--- loaded\n%s--- after save\n%s",
                     first.c_str(), Record().c_str());
        std::abort();
    }
    return 0;
}
