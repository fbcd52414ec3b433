// The internet shortcut (.url) reader on arbitrary file content.
#include "FuzzSupport.h"
#include "settings/MediaLists.h"

#include <cstdlib>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = fuzzsupport::ScratchFolder();
    {
        std::ofstream out(folder + "Shortcut.url", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    settings::TStringList list;
    settings::AddShortcutFolder(folder, list);
    if (list.size() > 1)
        std::abort(); // one shortcut gives at most one address
    for (const std::string& url : list)
        if (url.empty() || url.find('\n') != std::string::npos)
            std::abort();
    return 0;
}
