// --render, --gallery and --list-effects: transition frames drawn headless by the frame
// composition the picture control uses, so a user (or a test) sees exactly what the show would
// put on screen.

#include "app/LongOptions.h"

#include "gfx/Codecs.h"
#include "gfx/Draw.h"
#include "gfx/Text.h"
#include "picture/ComposeFrame.h"
#include "picture/Skivoscreen.h"
#include "platform/Random.h"
#include "settings/ExtraSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

namespace {

// A message for the one line a failed command prints.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TOptions = std::map<std::string, std::string>;

// "--name value" pairs; every option takes a value and may appear once.
TOptions ParseOptions(const std::vector<std::string>& args,
                      std::initializer_list<const char*> known) {
    TOptions options;
    for (size_t i = 0; i < args.size(); i += 2) {
        const std::string& name = args[i];
        if (std::find_if(known.begin(), known.end(), [&](const char* k) { return name == k; }) ==
            known.end())
            throw UsageError("unknown argument " + name);
        if (i + 1 >= args.size())
            throw UsageError(name + " needs a value");
        if (!options.emplace(name, args[i + 1]).second)
            throw UsageError(name + " given twice");
    }
    return options;
}

const std::string& Required(const TOptions& options, const char* name) {
    auto it = options.find(name);
    if (it == options.end())
        throw UsageError(std::string(name) + " is missing");
    return it->second;
}

int64_t ParseInt(const std::string& text, const char* name, int64_t lo, int64_t hi) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        throw UsageError(std::string(name) + " must be a whole number from " + std::to_string(lo) +
                         " to " + std::to_string(hi) + ", not \"" + text + "\"");
    return value;
}

int64_t OptionalInt(const TOptions& options, const char* name, int64_t fallback, int64_t lo,
                    int64_t hi) {
    auto it = options.find(name);
    return it == options.end() ? fallback : ParseInt(it->second, name, lo, hi);
}

std::string LowerExtension(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Checked before any work so that a typo costs nothing.
void CheckOutputName(const std::string& path) {
    std::string ext = LowerExtension(path);
    if (ext != ".png" && ext != ".bmp")
        throw UsageError("--out must end in .png or .bmp: " + path);
}

void Save(const gfx::Bitmap& bitmap, const std::string& path) {
    if (LowerExtension(path) == ".png")
        gfx::SavePng(bitmap, path);
    else
        gfx::SaveBmp(bitmap, path);
}

gfx::Bitmap LoadPicture(pic::TSkivoscreen& control, const std::string& path) {
    pic::TPicture picture;
    try {
        control.LoadPictureInto(picture, path);
    } catch (const std::exception& e) {
        // Decoders usually name the file already.
        std::string why = e.what();
        throw UsageError(why.find(path) != std::string::npos
                             ? "cannot read picture " + why
                             : "cannot read picture " + path + ": " + why);
    }
    if (!picture.HasGraphic())
        throw UsageError("cannot read picture " + path + ": it holds no pixels");
    return picture.Bitmap();
}

// The frame of style at progress, composed the way a running transition composes it, with the
// old content given directly (no screen to take it from). The frame stays in screen.
const gfx::Bitmap& RenderOne(gfx::Bitmap& screen, pic::TEffectScratch& scratch,
                             const gfx::Bitmap& oldContent, const gfx::Bitmap& newPicture,
                             int style, int progress, int step, uint32_t seed) {
    screen.SetSize(newPicture.Width(), newPicture.Height());
    platform::RandSeed(seed);
    const pic::TFrameVars v =
        pic::MakeFrameVars(newPicture.Width(), newPicture.Height(), progress, step);
    pic::ComposeFrame(pic::Effect(style), v, oldContent, newPicture, screen, scratch);
    return screen;
}

void PrepareControl(pic::TSkivoscreen& control) {
    control.SetAutoSize(false);
    control.PreparePictures = false;
    control.Color = 0;
    control.LoadOptions.ColorManagement = settings::ExtraSetting.ColorManagement;
}

// Words of text on lines no wider than width; a word wider than a line is cut with "...".
std::vector<std::string> WrapText(gfx::FontFace& face, const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        std::string joined = line.empty() ? word : line + " " + word;
        if (face.TextWidth(joined) <= width || line.empty()) {
            line = joined;
        } else {
            lines.push_back(line);
            line = word;
        }
        while (face.TextWidth(line) > width && line.size() > 3)
            line = line.substr(0, line.size() - 4) + "...";
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// The old picture unscaled at the top-left of a black frame of the new picture's size.
gfx::Bitmap OldContent(const gfx::Bitmap& oldPicture, int w, int h) {
    gfx::Bitmap old(w, h, 0);
    gfx::DrawBitmap(old, 0, 0, oldPicture);
    return old;
}

int Fail(const std::string& message, int code) {
    std::cerr << "imagesaver: " << message << "\n";
    return code;
}

// Writes the result; a picture that cannot be written is the tool's failure (exit code 1).
int SaveResult(const gfx::Bitmap& bitmap, const std::string& out) {
    try {
        Save(bitmap, out);
    } catch (const std::exception& e) {
        return Fail("cannot write " + out + ": " + e.what(), 1);
    }
    return 0;
}

// A tool's run with its error rules: bad arguments and unreadable pictures exit with 2,
// anything else that goes wrong with 1; either way one line on stderr.
template <class Body> int RunTool(Body body) {
    try {
        return body();
    } catch (const UsageError& e) {
        return Fail(e.what(), 2);
    } catch (const std::exception& e) {
        return Fail(e.what(), 1);
    }
}

} // namespace

int RenderCommand(const std::vector<std::string>& args) {
    return RunTool([&] {
        TOptions options = ParseOptions(
            args, {"--old", "--new", "--style", "--progress", "--step", "--seed", "--out"});
        const std::string& oldPath = Required(options, "--old");
        const std::string& newPath = Required(options, "--new");
        // Only the numbers of the effect table; the show never draws any other.
        int style = int(ParseInt(Required(options, "--style"), "--style", 0, 127));
        int progress = int(ParseInt(Required(options, "--progress"), "--progress", 0, 100));
        int step = int(OptionalInt(options, "--step", 4, 1, 100));
        uint32_t seed = uint32_t(OptionalInt(options, "--seed", 1, 0, UINT32_MAX));
        const std::string& out = Required(options, "--out");
        CheckOutputName(out);

        pic::TSkivoscreen control;
        PrepareControl(control);
        gfx::Bitmap oldPicture = LoadPicture(control, oldPath);
        gfx::Bitmap newPicture = LoadPicture(control, newPath);
        gfx::Bitmap old = OldContent(oldPicture, newPicture.Width(), newPicture.Height());
        gfx::Bitmap screen;
        pic::TEffectScratch scratch;
        return SaveResult(RenderOne(screen, scratch, old, newPicture, style, progress, step, seed),
                          out);
    });
}

int GalleryCommand(const std::vector<std::string>& args) {
    return RunTool([&] {
        TOptions options = ParseOptions(args, {"--old", "--new", "--progress", "--size", "--out"});
        const std::string& oldPath = Required(options, "--old");
        const std::string& newPath = Required(options, "--new");
        int progress = int(OptionalInt(options, "--progress", 50, 0, 100));
        int cellW = 160, cellH = 120;
        if (auto it = options.find("--size"); it != options.end()) {
            size_t x = it->second.find('x');
            if (x == std::string::npos)
                throw UsageError("--size must be WIDTHxHEIGHT, not \"" + it->second + "\"");
            cellW = int(ParseInt(it->second.substr(0, x), "--size width", 16, 1024));
            cellH = int(ParseInt(it->second.substr(x + 1), "--size height", 16, 1024));
        }
        const std::string& out = Required(options, "--out");
        CheckOutputName(out);

        pic::TSkivoscreen control;
        PrepareControl(control);
        gfx::Bitmap oldPicture = LoadPicture(control, oldPath);
        gfx::Bitmap newPicture = LoadPicture(control, newPath);
        // Both pictures fill a cell, so every effect is seen whole at the same scale.
        gfx::Bitmap old(cellW, cellH, 0), fresh(cellW, cellH, 0);
        gfx::DrawScaled(old, old.Bounds(), oldPicture);
        gfx::DrawScaled(fresh, fresh.Bounds(), newPicture);
        gfx::Bitmap screen;
        pic::TEffectScratch scratch;

        std::shared_ptr<gfx::FontFace> face = gfx::FontFace::Open({"Arial", 9});
        const int columns = 16, rows = 8, gap = 4;
        // Each cell is labelled with its number and name, on up to three lines above it.
        const int lineHeight = face->TextHeight("0123456789Ag") + 1;
        const int label = 3 * lineHeight + 2;
        int pitchX = cellW + gap, pitchY = cellH + label + gap;
        gfx::Bitmap sheet(columns * pitchX + gap, rows * pitchY + gap, gfx::RGB(48, 48, 48));
        for (const pic::TEffect& effect : pic::Effects()) {
            const int style = effect.Style;
            int x = gap + (style % columns) * pitchX, y = gap + (style / columns) * pitchY;
            std::vector<std::string> lines =
                WrapText(*face, std::to_string(style) + " " + effect.Name, cellW);
            if (lines.size() > 3) {
                lines.resize(3);
                lines[2] += "...";
                while (face->TextWidth(lines[2]) > cellW && lines[2].size() > 3)
                    lines[2].erase(lines[2].size() - 4, 1);
            }
            // Short labels sit on the line nearest the picture.
            int ly = y + 1 + int(3 - lines.size()) * lineHeight;
            for (const std::string& line : lines) {
                face->TextOut(sheet, x + (cellW - face->TextWidth(line)) / 2, ly, line,
                              gfx::RGB(255, 255, 255));
                ly += lineHeight;
            }
            const gfx::Bitmap& frame =
                RenderOne(screen, scratch, old, fresh, style, progress, 4, 1);
            gfx::DrawBitmap(sheet, x, y + label, frame);
        }
        return SaveResult(sheet, out);
    });
}

int ListEffectsCommand(const std::vector<std::string>& args) {
    if (!args.empty())
        return Fail("--list-effects takes no arguments", 2);
    for (const pic::TEffect& effect : pic::Effects())
        std::cout << effect.Style << " " << effect.Name << "\n";
    std::cout.flush();
    return std::cout ? 0 : 1;
}

} // namespace app
