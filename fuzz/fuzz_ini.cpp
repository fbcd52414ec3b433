// The profile file parser on arbitrary text: every section the text names is listed and every
// key read as text, number and flag.
#include "FuzzSupport.h"
#include "platform/IniFile.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzsupport::MemoryFile file("ini");
    platform::TIniFile ini(file.Hold(data, size));
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> sections{"", "Settings", "Transitions"};
    for (size_t at = text.find('['); at != std::string::npos && sections.size() < 64;
         at = text.find('[', at + 1)) {
        size_t end = text.find_first_of("]\r\n", at + 1);
        sections.push_back(text.substr(at + 1, end == std::string::npos ? end : end - at - 1));
    }
    const bool hasZero = text.find('\0') != std::string::npos;
    std::vector<std::string> keys;
    for (const std::string& section : sections) {
        ini.ReadSection(section, keys);
        if (!keys.empty() && !ini.SectionExists(section))
            std::abort(); // a section with keys exists
        for (const std::string& key : keys) {
            // A listed key exists, unless a zero byte cut its name short in the list.
            if (!hasZero && !ini.ValueExists(section, key))
                std::abort();
            const std::string value = ini.ReadString(section, key, "");
            if (value.size() > platform::TIniFile::MaxValueLength)
                std::abort();
            ini.ReadInteger(section, key, 0);
            ini.ReadBool(section, key, false);
        }
    }
    return 0;
}
