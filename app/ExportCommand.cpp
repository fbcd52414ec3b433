// --export: the saver's slideshow written as a video (or as numbered PNG frames), with the
// saver's own settings, pictures and music.

#include "app/LongOptions.h"

#include "platform/Process.h"
#include "platform/Random.h"
#include "settings/ExtraSettings.h"
#include "settings/FileHelpers.h"
#include "settings/MediaLists.h"
#include "settings/SaverSetting.h"
#include "show/ExportShow.h"
#include "show/ExportVideo.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <random>
#include <unistd.h>

namespace app {

namespace {

using show::TExportError;

// Written only by OnInterrupt and read before each frame is written. An atomic flag is something a
// signal handler may touch.
std::atomic<bool> Interrupted{false};
// The progress bar's line is open on the terminal: an error starts a line of its own.
bool BarShown = false;

// The export stops at the next frame, which throws.
extern "C" void OnInterrupt(int) {
    Interrupted = true;
}

int64_t ParseWhole(const std::string& text, const std::string& name, int64_t lo, int64_t hi) {
    int64_t value = 0;
    // from_chars must consume the whole text, so "12px", " 12" and "" all fail. The range is
    // inclusive: for --fps, 240 passes and 241 throws.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        throw TExportError(name + " must be a whole number from " + std::to_string(lo) + " to " +
                           std::to_string(hi) + ", not \"" + text + "\"");
    return value;
}

struct TExportArgs {
    std::string Out;
    show::TExportPlan Plan;
    std::optional<double> Seconds;
    std::optional<uint32_t> Seed;
};

TExportArgs ParseArgs(const std::vector<std::string>& args) {
    // The output comes first and must not look like an option. The rest are read as name and value
    // pairs, each name at most once, and a trailing lone name fails the needs-a-value test.
    if (args.empty() || args[0].rfind("--", 0) == 0)
        throw TExportError("--export needs the output: --export OUT [--size WxH] [--fps N] "
                           "[--seconds S | --rounds N] [--seed K]");
    TExportArgs a;
    a.Out = args[0];
    bool rounds = false;
    std::vector<std::string> seen;
    for (size_t i = 1; i < args.size(); i += 2) {
        const std::string& name = args[i];
        if (name != "--size" && name != "--fps" && name != "--seconds" && name != "--rounds" &&
            name != "--seed")
            throw TExportError("unknown argument " + name);
        if (i + 1 >= args.size())
            throw TExportError(name + " needs a value");
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            throw TExportError(name + " given twice");
        seen.push_back(name);
        const std::string& value = args[i + 1];
        if (name == "--size") {
            // The width is everything before the first x and the height is the rest. "1920x1080"
            // gives 1920 and 1080, while "1920x1080x2" fails because its height is "1080x2".
            size_t x = value.find('x');
            if (x == std::string::npos)
                throw TExportError("--size must be WIDTHxHEIGHT, not \"" + value + "\"");
            a.Plan.Width = int(ParseWhole(value.substr(0, x), "--size width", 16, 7680));
            a.Plan.Height = int(ParseWhole(value.substr(x + 1), "--size height", 16, 4320));
            if (a.Plan.Width % 2 || a.Plan.Height % 2)
                throw TExportError("--size must have an even width and height (video frames "
                                   "are stored in 2 x 2 colour blocks), not \"" +
                                   value + "\"");
        } else if (name == "--fps") {
            a.Plan.Fps = int(ParseWhole(value, "--fps", 1, 240));
        } else if (name == "--rounds") {
            a.Plan.Rounds = int(ParseWhole(value, "--rounds", 1, 10000));
            rounds = true;
        } else if (name == "--seed") {
            a.Seed = uint32_t(ParseWhole(value, "--seed", 0, UINT32_MAX));
        } else {
            double s = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), s);
            // Written as !(s > 0), the test also rejects NaN, and an infinity fails the upper
            // bound.
            if (ec != std::errc() || end != value.data() + value.size() || !(s > 0) || s > 86400)
                throw TExportError("--seconds must be a number above 0 and at most 86400, not "
                                   "\"" +
                                   value + "\"");
            a.Seconds = s;
        }
    }
    if (rounds && a.Seconds)
        throw TExportError("--seconds and --rounds cannot both be given");
    // This runs after the loop, so --fps counts wherever it appears. 2.5 s at 30 fps gives 75
    // frames, and 0.01 s gives the minimum of 1.
    if (a.Seconds)
        a.Plan.Frames = std::max<int64_t>(1, std::llround(*a.Seconds * a.Plan.Fps));
    return a;
}

// The length of a music file in seconds from ffprobe, or 0 when it has no audio to play.
double ProbeSeconds(const std::string& ffprobe, const std::string& file) {
    platform::TProcess probe;
    // ffprobe prints the duration of files with a first audio stream as a bare number; a file
    // without one prints nothing, which parses as 0. The file: prefix makes ffprobe read the name
    // as a plain path even if it contains a colon. A process that fails to start also yields 0.
    if (!probe.Start({.Args = {ffprobe, "-v", "error", "-select_streams", "a:0", "-show_entries",
                               "format=duration", "-of", "csv=p=0", "file:" + file},
                      .Output = platform::TStream::Pipe,
                      .Errors = platform::TStream::Null}))
        return 0;
    std::string text = probe.ReadOutput();
    probe.Wait();
    double seconds = 0;
    // A failed parse leaves seconds at 0; a trailing newline after the number is simply not read.
    std::from_chars(text.data(), text.data() + text.size(), seconds);
    return seconds > 0 ? seconds : 0;
}

// The music of the saver in the order the show plays it, repeated to cover the video when
// the list loops. Its own generator keeps the pictures' random choices as they are.
show::TAudioTrack MusicTrack(double videoSeconds, std::optional<uint32_t> seed) {
    show::TAudioTrack track;
    const settings::TSaverSetting& s = settings::SaverSetting;
    // No music when it is switched off or no list was loaded.
    if (!s.PlayMusic || !s.MusicList)
        return track;
    std::vector<std::string> files;
    std::string ffprobe = show::FindProgram("ffprobe");
    double listSeconds = 0;
    for (const std::string& file : settings::MusicFiles()) {
        if (!settings::FileExists(file))
            continue;
        // Without ffprobe, every existing file is kept unprobed and listSeconds stays 0, so a
        // looping list is not repeated below.
        if (!ffprobe.empty()) {
            double seconds = ProbeSeconds(ffprobe, file);
            if (seconds <= 0)
                continue; // nothing ffmpeg could play
            listSeconds += seconds;
        }
        files.push_back(file);
    }
    if (files.empty())
        return track;
    // With --seed the music order is the same on every run; without one it differs from run to
    // run.
    std::mt19937 gen(seed ? *seed ^ 0x5EEDu : std::random_device{}());
    if (s.RandomMusic)
        std::shuffle(files.begin(), files.end(), gen);
    track.Files = files;
    track.Loop = s.LoopMusic;
    track.DecodeMp3 = !s.MediaPlayerMp3;
    if (s.LoopMusic && listSeconds > 0) {
        // Each repeat is one more input; a few hundred keep ffmpeg's open files in bounds.
        size_t rounds = size_t(std::ceil(videoSeconds / listSeconds));
        for (size_t r = 1; r < rounds && track.Files.size() < 400; ++r) {
            if (s.RandomMusic)
                std::shuffle(files.begin(), files.end(), gen);
            track.Files.insert(track.Files.end(), files.begin(), files.end());
        }
    }
    return track;
}

// Why a saver that asks for music exports none: the words a user can act on.
std::string UnusableMusicNote() {
    // Reached only when MusicList is set and not empty, which the caller checks. The folder hint
    // needs a non-web entry ending in a delimiter while MusicFolders is off.
    const settings::TStringList& list = *settings::SaverSetting.MusicList;
    bool folder = std::any_of(list.begin(), list.end(), [](const std::string& e) {
        return !e.empty() && settings::IsPathDelimiter(e.back()) && e.find("://") == e.npos;
    });
    std::string note = "none of the saver's music can be played";
    if (folder && !settings::ExtraSetting.MusicFolders)
        note += " (a music folder plays only with MusicFolders=1 in its [Extra] section)";
    return note + "; the video has no sound";
}

// One line on the terminal, rewritten in place: frames done, speed and time left.
class TProgressBar {
public:
    // The bar is drawn only when stderr is a terminal; otherwise Update returns at once.
    TProgressBar() : FShow(::isatty(2)), FStart(std::chrono::steady_clock::now()) {}
    void Update(int64_t done, std::optional<int64_t> total, bool last = false) {
        if (!FShow)
            return;
        auto now = std::chrono::steady_clock::now();
        // Redraws come at most every 200 ms, except the last call, which always draws and ends the
        // line. FShown starts at the clock's epoch, so the first call draws.
        if (!last && now - FShown < std::chrono::milliseconds(200))
            return;
        FShown = now;
        BarShown = !last;
        double elapsed = std::chrono::duration<double>(now - FStart).count();
        double fps = elapsed > 0 ? done / elapsed : 0;
        // With an unknown total, the frames done serve as the total and the bar shows full. With a
        // total of 600 and 150 done, 30 × 150 / 600 gives 7 marks.
        int64_t all = std::max(total.value_or(done), done);
        int width = 30;
        int filled = all > 0 ? int(width * done / all) : width;
        std::string bar(size_t(filled), '#');
        bar.resize(size_t(width), '.');
        // The time left assumes the average speed so far continues.
        double left = fps > 0 ? double(all - done) / fps : 0;
        std::fprintf(stderr, "\r[%s] %lld/%lld frames  %.1f fps  %d:%02d left ", bar.c_str(),
                     static_cast<long long>(done), static_cast<long long>(all), fps, int(left) / 60,
                     int(left) % 60);
        if (last)
            std::fputc('\n', stderr);
        std::fflush(stderr);
    }

private:
    bool FShow;
    std::chrono::steady_clock::time_point FStart, FShown{};
};

} // namespace

int ExportCommand(const std::vector<std::string>& args) {
    try {
        TExportArgs a = ParseArgs(args);
        show::OutputKindOf(a.Out); // a wrong name costs nothing
        settings::LoadSaverData();
        const auto& list = settings::SaverSetting.PictureList;
        // Checked after loading, since only the loaded settings hold the picture list.
        if (!list || list->empty())
            throw TExportError("the saver has no pictures: " + settings::SettingsFileName +
                               " lists none that exist");
        // Seeding the shared generator before the show makes the picture choices repeat for the
        // same --seed.
        if (a.Seed)
            platform::RandSeed(*a.Seed);

        // A frame count gives an exact length. For rounds the length starts at 0 and is estimated
        // below, but only for ffmpeg output.
        double videoSeconds = a.Plan.Frames ? double(*a.Plan.Frames) / a.Plan.Fps : 0;
        show::TAudioTrack music;
        if (show::OutputKindOf(a.Out) == show::TOutputKind::Ffmpeg) {
            // The length of a run of rounds is only known at its end; a generous guess is
            // enough to repeat a looping list, since ffmpeg cuts the music at the video's end.
            if (!a.Plan.Frames)
                videoSeconds = 0.1 + a.Plan.Rounds * double(list->size()) *
                                         (std::max(settings::SaverSetting.ImageInterval, 0) + 10);
            music = MusicTrack(videoSeconds, a.Seed);
            const settings::TSaverSetting& s = settings::SaverSetting;
            // Only a warning: the export goes on without sound when the saver asked for music that
            // none of its files can supply.
            if (music.Files.empty() && s.PlayMusic && s.MusicList && !s.MusicList->empty())
                std::cerr << "imagesaver: " << UnusableMusicNote() << "\n";
        }
        // The writer gets a duration only for a fixed frame count; a run of rounds passes 0.
        auto writer = show::OpenFrameWriter(a.Out, a.Plan.Width, a.Plan.Height, a.Plan.Fps, music,
                                            a.Plan.Frames ? videoSeconds : 0);

        // Cleared before the handlers go in, so an earlier interrupt cannot stop this export.
        // Ignoring SIGPIPE turns a closed pipe into a write error instead of ending the process.
        Interrupted = false;
        auto oldInt = std::signal(SIGINT, OnInterrupt);
        auto oldTerm = std::signal(SIGTERM, OnInterrupt);
        auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
        // The old handlers come back when the try block is left, by return or by throw.
        struct TRestore {
            decltype(oldInt) Int, Term, Pipe;
            ~TRestore() {
                std::signal(SIGINT, Int);
                std::signal(SIGTERM, Term);
                std::signal(SIGPIPE, Pipe);
            }
        } restore{oldInt, oldTerm, oldPipe};

        TProgressBar bar;
        show::TExportStats stats = show::RunShowExport(
            a.Plan,
            [&](const gfx::Bitmap& frame, bool unchanged) {
                // An interrupt throws out of RunShowExport before Finish, and the general handler
                // below returns 1.
                if (Interrupted)
                    throw std::runtime_error("interrupted; nothing was written");
                writer->WriteFrame(frame, unchanged);
            },
            [&](int64_t done, std::optional<int64_t> total) { bar.Update(done, total); });
        writer->Finish();
        // Forces the full bar and its newline once every frame has been written.
        bar.Update(stats.Frames, stats.Frames, true);
        // The summary goes only to a terminal, like the bar.
        if (::isatty(2))
            std::fprintf(stderr, "wrote %s: %lld frames, %.2f s, %d pictures\n", a.Out.c_str(),
                         static_cast<long long>(stats.Frames), double(stats.Frames) / a.Plan.Fps,
                         stats.Ticks);
        return 0;
    } catch (const TExportError& e) {
        // Argument and saver errors give 2, anything else gives 1. The leading newline closes an
        // open bar line first.
        std::cerr << (BarShown ? "\n" : "") << "imagesaver: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << (BarShown ? "\n" : "") << "imagesaver: export failed: " << e.what() << "\n";
        return 1;
    }
}

} // namespace app
