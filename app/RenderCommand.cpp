// --render and --gallery: transition frames drawn headless by the picture control itself, so a
// user (or a test) sees exactly what the show would put on screen.

#include "app/LongOptions.h"

#include "gfx/Codecs.h"
#include "gfx/Draw.h"
#include "gfx/Text.h"
#include "picture/Skivoscreen.h"
#include "platform/Random.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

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

// Renders the frame of style at progress the way a running transition does, with the old
// content given directly (no screen to take it from). The control keeps the frame in
// ScreenBitmap until the next call.
const gfx::Bitmap& RenderOne(pic::TSkivoscreen& control, const gfx::Bitmap& oldContent,
                             const gfx::Bitmap& newPicture, int style, int progress, int step,
                             uint32_t seed) {
    control.StopTransition();
    control.SetManual(true);
    control.Reverse = false;
    control.Style = pic::TShowStyle(style);
    control.SetStep(unsigned(step));
    control.Picture().SetBitmap(newPicture);
    control.StartTransition();
    *control.OldBitmap() = oldContent;
    // The frame at the current progress would not be drawn again by SetProgress.
    platform::RandSeed(seed);
    if (control.Progress() == progress)
        control.RenderFrame();
    else
        control.SetProgress(unsigned(progress));
    return control.ScreenBitmap;
}

void PrepareControl(pic::TSkivoscreen& control) {
    control.SetAutoSize(false);
    control.PreparePictures = false;
    control.Color = 0;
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
        int style = int(ParseInt(Required(options, "--style"), "--style", 0, 255));
        int progress = int(ParseInt(Required(options, "--progress"), "--progress", 0, 100));
        int step = int(OptionalInt(options, "--step", 4, 1, 100));
        uint32_t seed = uint32_t(OptionalInt(options, "--seed", 1, 0, UINT32_MAX));
        const std::string& out = Required(options, "--out");
        CheckOutputName(out);

        pic::TSkivoscreen control;
        PrepareControl(control);
        gfx::Bitmap oldPicture = LoadPicture(control, oldPath);
        gfx::Bitmap newPicture = LoadPicture(control, newPath);
        control.SetBounds(0, 0, newPicture.Width(), newPicture.Height());
        gfx::Bitmap old = OldContent(oldPicture, newPicture.Width(), newPicture.Height());
        return SaveResult(RenderOne(control, old, newPicture, style, progress, step, seed), out);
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
        control.SetBounds(0, 0, cellW, cellH);

        std::shared_ptr<gfx::FontFace> face = gfx::FontFace::Open({"Arial", 9});
        const int columns = 16, rows = 8, gap = 4;
        int label = face->TextHeight("0123456789") + 2;
        int pitchX = cellW + gap, pitchY = cellH + label + gap;
        gfx::Bitmap sheet(columns * pitchX + gap, rows * pitchY + gap, gfx::RGB(48, 48, 48));
        for (int style = 0; style < 128; ++style) {
            int x = gap + (style % columns) * pitchX, y = gap + (style / columns) * pitchY;
            std::string number = std::to_string(style);
            face->TextOut(sheet, x + (cellW - face->TextWidth(number)) / 2, y + 1, number,
                          gfx::RGB(255, 255, 255));
            const gfx::Bitmap& frame = RenderOne(control, old, fresh, style, progress, 4, 1);
            gfx::DrawBitmap(sheet, x, y + label, frame);
        }
        control.StopTransition();
        return SaveResult(sheet, out);
    });
}

} // namespace app
