/*
 * Applies the setting options of an xscreensaver hack run to the loaded SaverSetting, one option
 * at a time, and then makes sure the run has pictures. ApplyHackOptions walks the arguments and
 * skips the window options of HackOptionTable together with their values. It looks every other
 * argument up in the Options table by its bare name and calls that entry's Apply lambda, which
 * checks the value and writes one setting. Two flags, PicturesReplaced and MusicAsked, carry state
 * between the options of one call; both are reset at its start, and HackMusicAsked reads the
 * second afterwards. PrintHackOptionsHelp formats the same table for --help.
 */
#include "app/HackOptions.h"

#include "app/HackMode.h"

#include "platform/StrToInt.h"
#include "settings/ExtraSettings.h"
#include "settings/MediaLists.h"
#include "settings/SaverSetting.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

namespace app {

namespace fs = std::filesystem;

namespace {

using settings::SaverSetting;

// A non-null Value makes the option take an argument, given after "=" or as the next parameter. A
// null Value makes it a switch, and a switch given with "=" is reported as unknown.
struct TSettingOption {
    const char* Name;  // without dashes
    const char* Value; // the value's name for --help; nullptr for a switch
    const char* Help;
    // Applies the value (empty for a switch); false when the value is not valid.
    std::function<bool(const std::string&)> Apply;
};

// Writes field only when text parses and lies within low..high inclusive; otherwise the settings
// file's value stays. For example, "0" for --interval (1 to 1000) is rejected and leaves
// ImageInterval as it was.
bool IntIn(const std::string& text, int low, int high, int32_t& field) {
    int32_t value = 0;
    if (!platform::TryStrToInt(text, value) || value < low || value > high)
        return false;
    field = value;
    return true;
}

// Always succeeds, so that the switch lambdas can return the bool that Apply expects.
bool Set(bool& field, bool value) {
    field = value;
    return true;
}

// A folder, or a file standing for the folder it lies in (xscreensaver's chooser picks files).
std::string FolderOf(const std::string& path) {
    // Gives empty for an empty path, a missing path, or anything that is neither a file nor a
    // folder. "~/" is expanded only when HOME is set. For example, "~/pics/a.jpg" with
    // HOME=/home/u becomes "/home/u/pics/".
    std::error_code ec;
    if (path.empty())
        return {};
    fs::path p = path;
    if (path.rfind("~/", 0) == 0 && std::getenv("HOME"))
        p = fs::path(std::getenv("HOME")) / path.substr(2);
    if (fs::is_regular_file(p, ec))
        p = p.parent_path();
    if (!fs::is_directory(p, ec))
        return {};
    std::string folder = fs::absolute(p, ec).lexically_normal().string();
    // The folder-entry form ends in '/', and lexically_normal keeps one only when the path already
    // had it.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// The first --pictures replaces the settings file's pictures; more of them add to it.
bool PicturesReplaced = false;
// Set by --music and cleared by --no-music, so the last of the two wins; ApplyHackOptions resets
// it, so each call starts silent.
bool MusicAsked = false;

// Built once, on first use. The lambdas write straight into the global SaverSetting, so when two
// options touch the same field, the later one on the command line decides: "--shuffle --in-order"
// leaves RandomImage false.
const std::vector<TSettingOption>& Options() {
    static const std::vector<TSettingOption> options = {
        {"pictures", "DIR",
         "show the pictures of this folder instead of the saver's (a picture file stands for "
         "its folder; may be given more than once)",
         [](const std::string& v) {
             std::string folder = FolderOf(v);
             if (folder.empty())
                 return false;
             // Only the first accepted --pictures clears the list. A folder that FolderOf rejects
             // returns before this point, so it clears nothing and does not count as the first.
             if (!PicturesReplaced)
                 SaverSetting.PictureList->clear();
             PicturesReplaced = true;
             settings::AddPictureFolder(folder, *SaverSetting.PictureList);
             return true;
         }},
        {"interval", "SECONDS", "seconds each picture stays, 1 to 1000",
         [](const std::string& v) { return IntIn(v, 1, 1000, SaverSetting.ImageInterval); }},
        {"effect-speed", "N", "transition speed, 1 (fastest) to 5 (slowest)",
         [](const std::string& v) { return IntIn(v, 1, 5, SaverSetting.EffectSpeed); }},
        {"shuffle", nullptr, "pictures in random order",
         [](const std::string&) { return Set(SaverSetting.RandomImage, true); }},
        {"in-order", nullptr, "pictures in the order of the list",
         [](const std::string&) { return Set(SaverSetting.RandomImage, false); }},
        {"fit", "original|stretch",
         "small pictures at their own size, or enlarged to fit (large ones always shrink)",
         [](const std::string& v) {
             if (v != "original" && v != "stretch")
                 return false;
             // Any other word was refused above, so StetchImage is only ever set from one of the
             // two accepted words.
             SaverSetting.StetchImage = v == "stretch";
             return true;
         }},
        {"captions", nullptr,
         "show each picture's caption (at the foot of the screen when the "
         "settings place none)",
         [](const std::string&) {
             SaverSetting.ForceHide = false;
             // A Position of 0 is what the help calls "the settings place none". It becomes 3, the
             // foot of the screen; any other position is kept.
             if (SaverSetting.Position == 0)
                 SaverSetting.Position = 3;
             return true;
         }},
        {"no-captions", nullptr, "no captions",
         [](const std::string&) { return Set(SaverSetting.ForceHide, true); }},
        {"music", nullptr,
         "play the background music (one hack per display plays it; without this option "
         "a hack is silent)",
         [](const std::string&) {
             MusicAsked = true;
             return Set(SaverSetting.PlayMusic, true);
         }},
        {"no-music", nullptr, "no music",
         [](const std::string&) {
             MusicAsked = false;
             return Set(SaverSetting.PlayMusic, false);
         }},
        {"music-folder", "DIR",
         "play the sound files of this folder instead of the saver's music (with --music)",
         [](const std::string& v) {
             std::string folder = FolderOf(v);
             if (folder.empty())
                 return false;
             // The folder chosen here always stands for its files, whatever the settings
             // file says of its own folder entries.
             SaverSetting.MusicList->clear();
             settings::AddMusicFolder(folder, *SaverSetting.MusicList);
             return true;
         }},
    };
    return options;
}

// Strips two dashes, else one. A parameter with no leading dash gives empty, as "--" alone does,
// and both Find and the window-option loop treat empty as no match.
std::string Bare(const std::string& arg) {
    if (arg.rfind("--", 0) == 0)
        return arg.substr(2);
    if (arg.rfind("-", 0) == 0)
        return arg.substr(1);
    return {};
}

// A linear search by exact bare name, so "-shuffle" and "--shuffle" find the same entry.
const TSettingOption* Find(const std::string& arg) {
    std::string name = Bare(arg);
    for (const TSettingOption& o : Options())
        if (!name.empty() && name == o.Name)
            return &o;
    return nullptr;
}

void Warn(const std::string& message) {
    std::cerr << "imagesaver: " << message << "\n";
}

// Pictures of a folder tree, near levels first; bounded so a start stays quick even on a
// whole photo archive.
void AddPictureTree(const std::string& root, settings::TStringList& list) {
    // A saver that takes subfolders anyway walks the whole tree in one pass.
    if (settings::ExtraSetting.IncludeSubfolders) {
        settings::AddPictureFolder(root, list);
        return;
    }
    // Breadth-first: level holds the folders of one depth, and each folder's subfolders are sorted
    // by name so the order stays stable. At most four depths are read, the root and three below
    // it. A new depth starts only while the list has fewer than 20000 entries; a depth already in
    // progress still finishes, so the list can pass that bound.
    std::vector<std::string> level{root};
    for (int depth = 0; depth < 4 && !level.empty() && list.size() < 20000; ++depth) {
        std::vector<std::string> next;
        for (const std::string& folder : level) {
            settings::AddPictureFolder(folder, list);
            std::error_code ec;
            std::vector<std::string> subs;
            // A folder that cannot be opened leaves ec set and adds no subfolders. Hidden names
            // are skipped. The subfolder path is built by appending, which relies on folder ending
            // in '/'.
            for (const auto& e : fs::directory_iterator(folder, ec)) {
                std::string name = e.path().filename().string();
                if (!name.empty() && name[0] != '.' && e.is_directory(ec))
                    subs.push_back(folder + name + "/");
            }
            std::sort(subs.begin(), subs.end());
            next.insert(next.end(), subs.begin(), subs.end());
        }
        level = std::move(next);
    }
}

} // namespace

// Reads ~/.xscreensaver line by line. The first line that, after its leading blanks, starts with
// either key gives the value. A missing file reads no lines and so gives empty.
std::string XscreensaverImageDirectory() {
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return {};
    std::ifstream in(std::string(home) + "/.xscreensaver");
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        line.erase(0, start);
        for (const char* key : {"imageDirectory:", "*imageDirectory:"}) {
            if (line.rfind(key, 0) != 0)
                continue;
            std::string value = line.substr(std::char_traits<char>::length(key));
            size_t a = value.find_first_not_of(" \t");
            size_t b = value.find_last_not_of(" \t\r");
            // The value is trimmed of blanks at both ends and of a trailing '\r'; a value of
            // blanks only becomes empty.
            value = a == std::string::npos ? std::string() : value.substr(a, b - a + 1);
            // HOME=/home/u/ and "~/photos" give "/home/u/photos": trailing slashes of HOME are
            // dropped first, though a lone "/" is kept.
            if (value.rfind("~/", 0) == 0) {
                std::string h = home;
                while (h.size() > 1 && h.back() == '/')
                    h.pop_back();
                value = h + value.substr(1);
            }
            return value;
        }
    }
    return {};
}

bool HackMusicAsked() {
    return MusicAsked;
}

bool IsHackOption(const std::string& arg) {
    return Find(arg) != nullptr;
}

void ApplyHackOptions(const std::vector<std::string>& args) {
    // Resetting both flags keeps a second call from inheriting the earlier call's replacement or
    // music request.
    PicturesReplaced = false;
    MusicAsked = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // "--name=value" as well as "--name value", as for the window options.
        size_t equals = arg.find('=');
        std::string name = arg.substr(0, equals);
        std::string bare = Bare(name);
        // The window options belong to the hack run itself.
        bool windowOption = false;
        // A window option that takes a value and has no "=" also consumes the next parameter:
        // "-window-id 0x1234" skips both parameters.
        for (const app::THackOption& w : HackOptionTable())
            if (!bare.empty() && bare == w.Name) {
                windowOption = true;
                if (w.TakesValue && equals == std::string::npos)
                    ++i;
            }
        if (windowOption)
            continue;
        const TSettingOption* o = Find(name);
        // An unknown name, or a switch given a value with "=", is reported and skipped; parsing
        // goes on with the next parameter.
        if (!o || (!o->Value && equals != std::string::npos)) {
            Warn("unknown option " + arg + " (ignored)");
            continue;
        }
        std::string value;
        if (o->Value && equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (o->Value) {
            if (i + 1 >= args.size()) {
                Warn(arg + " needs " + o->Value);
                continue;
            }
            // The next parameter is taken as the value even when it starts with a dash.
            value = args[++i];
        }
        // Every Apply writes only on success, so after this warning the setting keeps its earlier
        // value.
        if (!o->Apply(value))
            Warn(arg + " " + value + ": not " + (o->Value ? o->Value : "valid") +
                 " (the saver's own setting stays)");
    }
    settings::TStringList& pictures = *SaverSetting.PictureList;
    // Fallbacks apply in order: first the imageDirectory of ~/.xscreensaver, walked as a bounded
    // tree, then the bundled sample folder.
    if (pictures.empty()) {
        std::string folder = FolderOf(XscreensaverImageDirectory());
        if (!folder.empty())
            AddPictureTree(folder, pictures);
    }
    if (pictures.empty())
        settings::AddPictureFolder(settings::DataFolder + "sample/", pictures);
}

void ApplyHackOptions(int argc, char** argv) {
    // argv[0] is kept as args[0], which the loop above skips as the program.
    ApplyHackOptions(std::vector<std::string>(argv, argv + argc));
}

// Each head is padded to column 25 and the help words follow, wrapped so that a line passes 79
// characters only when one word alone is longer. A head of 25 characters or more gets a line of
// its own, and its help starts on the next line.
void PrintHackOptionsHelp(std::ostream& out) {
    out << "\nOptions of an xscreensaver run (after -root or -window-id; one dash or two),\n"
           "each overriding the settings file for that run:\n";
    for (const TSettingOption& o : Options()) {
        std::string head =
            std::string("  --") + o.Name + (o.Value ? std::string(" ") + o.Value : "");
        // The help wrapped into a column from 26 to 79.
        std::string line = head;
        if (line.size() >= 25) {
            out << line << "\n";
            line.clear();
        }
        std::string word, help = std::string(o.Help) + " ";
        for (char c : help) {
            if (c != ' ') {
                word += c;
                continue;
            }
            // empty is true while no word follows the padding yet. For example, "  --shuffle" (11
            // characters) is padded to 25, and "pictures" then goes at column 26 with no space
            // before it.
            bool empty = line.size() <= 25;
            if (line.size() < 25)
                line.resize(25, ' ');
            if (!empty && line.size() + 1 + word.size() > 79) {
                out << line << "\n";
                line.assign(25, ' ');
                empty = true;
            }
            line += (empty ? "" : " ") + word;
            word.clear();
        }
        out << line << "\n";
    }
    out << "With no pictures from the settings file or --pictures, the pictures of the\n"
           "imageDirectory of ~/.xscreensaver are shown, else the sample pictures.\n";
}

} // namespace app
