// --scramble IN OUT: writes the scrambled form of a picture, the form a saver with
// ImageEncrypt set reads. The same transform turns a scrambled file back.
#include "app/LongOptions.h"

#include "gfx/FilePath.h"
#include "platform/ReplaceFile.h"
#include "settings/FileHelpers.h"
#include "show/ScrambledPicture.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>

namespace app {

int ScrambleCommand(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::cerr << "imagesaver: --scramble needs an input and an output file\n";
        return 2;
    }
    const std::string& in = args[0];
    const std::string& out = args[1];
    if (!settings::FileExists(in)) {
        std::cerr << "imagesaver: --scramble: cannot read " << in << "\n";
        return 2;
    }
    // Written beside the output and renamed, so a failure never leaves half a file.
    std::string temporary =
        settings::ToNativePath(out) + ".tmp" + std::to_string(platform::CurrentProcessId());
    try {
        show::UnscrambleFile(in, temporary);
        if (!platform::MoveFileReplacing(temporary, settings::ToNativePath(out)))
            throw std::runtime_error("cannot write " + out);
    } catch (const std::exception& e) {
        std::error_code ec;
        std::filesystem::remove(gfx::Utf8Path(temporary), ec);
        std::cerr << "imagesaver: --scramble: " << e.what() << "\n";
        return 2;
    }
    return 0;
}

} // namespace app
