// From starting the real program as a show (`imagesaver /s`) to its first picture on the screen
// of a private 1920 x 1080 Xvfb, as the user sees it: the screen is read every millisecond
// until sample points show the settled picture (one point each time, all of them once it has
// changed, so that the watching takes little of the processors the start runs on). Two pictures: a
// small one (800 x 600) and a noisy 24-megapixel photo as a camera writes it. Anchors of the same
// run: `djpeg` decoding the large file alone, `imagesaver --version` (a start that loads the
// program and does nothing) and /bin/true. Wall times, medians of several starts; the first start
// of each picture only learns what the settled picture looks like (and warms the file cache) and is
// not counted. On a machine whose load comes and goes, `djpeg` also runs just before each start of
// the large picture; the median of those pairs' ratios is printed beside the ratio of the medians.
//
//   build/bench/bench_start [STARTS [PROGRAM...]]        (default 9 starts of the built program)
//
// With several programs (for example an older build beside this one) each is measured in turn
// in the same run, against the same anchors.

#include "BenchSupport.h"
#include "support/XTestSupport.h"
#include "tests/support/JpegWriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ScreenW = 1920, ScreenH = 1080;

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Camera-like: the smooth stand-in photo with strong per-pixel noise, which is what makes the
// entropy decoding of a real photo dear.
gfx::Bitmap NoisyPhoto(int w, int h) {
    gfx::Bitmap b = bench::SyntheticPhoto(w, h, 5, true);
    uint32_t s = 2463534242u;
    for (size_t i = 0; i < b.ByteSize(); ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        b.Bits()[i] = uint8_t(std::clamp(int(b.Bits()[i]) + int(s % 41) - 20, 0, 255));
    }
    return b;
}

// Sample points spread over the middle of the screen, where a fitted picture of either shape lies.
std::vector<std::pair<int, int>> SamplePoints() {
    std::vector<std::pair<int, int>> p;
    for (int i = 0; i < 5; ++i)
        p.emplace_back(ScreenW / 2 - 300 + i * 150, ScreenH / 2 - 200 + i * 100);
    return p;
}

std::vector<gfx::TColor> Read(const xtest::TXvfb& x) {
    std::vector<gfx::TColor> v;
    for (auto [px, py] : SamplePoints())
        v.push_back(x.PixelAt(px, py));
    return v;
}

// Wall time of a short command, started as the show is (fork and exec from here).
double CommandMs(const std::vector<std::string>& argv) {
    const auto t0 = Clock::now();
    xtest::TProcess p(argv, {});
    // Waited for outright: polling would round every run up to its period.
    int status = 0;
    waitpid(p.Pid(), &status, 0);
    return MsSince(t0);
}

double MedianCommandMs(const std::vector<std::string>& argv, int runs) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i)
        t.push_back(CommandMs(argv));
    return bench::Median(t);
}

struct TStarts {
    double Median = 0, Fastest = 0, Slowest = 0;
    // Each start against the anchor command run just before it.
    double MedianRatio = 0;
    int Missed = 0;
};

TStarts MeasureStarts(xtest::TXvfb& x, xtest::TSaverFolder& saver, const std::string& picture,
                      int starts, const std::vector<std::string>& anchor = {}) {
    saver.WriteSettings("[Set]\nImageInterval=60\nEffectSpeed=1\nPlayMusic=0\n[Caption]\n"
                        "Position=0\n" +
                        xtest::OnlyEffects({}) + "[Pictures]\n" + picture + "=1\n");
    const std::vector<gfx::TColor> empty = Read(x);
    std::vector<gfx::TColor> settled;
    std::vector<double> times, ratios;
    TStarts r;
    const auto [firstX, firstY] = SamplePoints().front();
    for (int i = 0; i <= starts; ++i) {
        const double anchorMs = i > 0 && !anchor.empty() ? CommandMs(anchor) : 0;
        const auto t0 = Clock::now();
        double ms = -1;
        {
            xtest::TProcess show({saver.Program(), "/s"}, saver.Env(x));
            if (settled.empty()) {
                std::this_thread::sleep_for(std::chrono::seconds(4));
                settled = Read(x);
                if (settled == empty) {
                    std::fprintf(stderr, "the picture never showed\n");
                    std::exit(1);
                }
            } else {
                while (MsSince(t0) < 10000) {
                    if (x.PixelAt(firstX, firstY) == settled.front() && Read(x) == settled) {
                        ms = MsSince(t0);
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        }
        // The next start begins on the empty screen, as the first did.
        xtest::WaitFor([&] { return Read(x) == empty; }, 5000);
        if (i == 0)
            continue;
        if (ms < 0) {
            ++r.Missed;
        } else {
            times.push_back(ms);
            if (anchorMs > 0)
                ratios.push_back(ms / anchorMs);
        }
    }
    if (!ratios.empty())
        r.MedianRatio = bench::Median(ratios);
    if (!times.empty()) {
        r.Median = bench::Median(times);
        r.Fastest = *std::min_element(times.begin(), times.end());
        r.Slowest = *std::max_element(times.begin(), times.end());
    }
    return r;
}

} // namespace

int main(int argc, char** argv) {
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    xtest::TXvfb x(ScreenW, ScreenH);
    xtest::TSaverFolder saver;
    const std::string small = saver.Path("small.jpg"), large = saver.Path("large.jpg");
    testsupport::WriteJpeg(small, bench::SyntheticPhoto(800, 600, 3, true), 90, false);
    testsupport::WriteJpeg(large, NoisyPhoto(6000, 4000), 92, false);

    double load[3] = {};
    {
        std::FILE* f = std::fopen("/proc/loadavg", "r");
        if (f) {
            if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
                load[0] = -1;
            std::fclose(f);
        }
    }
    std::printf("start of `imagesaver /s` to its first picture on a %dx%d Xvfb, wall time, median "
                "of %d starts (load %.2f)\n",
                ScreenW, ScreenH, starts, load[0]);

    std::vector<std::string> programs;
    for (int i = 2; i < argc; ++i)
        programs.push_back(argv[i]);
    if (programs.empty())
        programs.push_back(IMAGESAVER_BINARY);
    const bool haveDjpeg = std::system("command -v djpeg >/dev/null 2>&1") == 0;
    const std::vector<std::string> djpegLarge = {"djpeg", "-outfile", "/dev/null", large};
    std::vector<std::pair<TStarts, TStarts>> results;
    for (const std::string& program : programs) {
        std::filesystem::copy_file(program, saver.Program(),
                                   std::filesystem::copy_options::overwrite_existing);
        results.emplace_back(MeasureStarts(x, saver, small, starts),
                             MeasureStarts(x, saver, large, starts,
                                           haveDjpeg ? djpegLarge : std::vector<std::string>{}));
    }
    const double djpeg = haveDjpeg ? MedianCommandMs(djpegLarge, starts) : 0;
    const double version = MedianCommandMs({saver.Program(), "--version"}, starts);
    const double trueMs = MedianCommandMs({"/bin/true"}, starts);

    bool missed = false;
    for (size_t i = 0; i < programs.size(); ++i) {
        const auto& [s, l] = results[i];
        missed = missed || s.Missed || l.Missed;
        std::printf("  %s\n", programs[i].c_str());
        std::printf("  800x600 JPEG:        %7.1f ms (fastest %.1f, slowest %.1f%s)\n", s.Median,
                    s.Fastest, s.Slowest, s.Missed ? ", some never showed" : "");
        std::printf("  24-megapixel JPEG:   %7.1f ms (fastest %.1f, slowest %.1f%s)", l.Median,
                    l.Fastest, l.Slowest, l.Missed ? ", some never showed" : "");
        if (haveDjpeg)
            std::printf(" = %.2fx djpeg; %.2fx as the median of each start against djpeg run "
                        "just before it",
                        l.Median / djpeg, l.MedianRatio);
        std::printf("\n");
    }
    if (haveDjpeg)
        std::printf("  djpeg of that file:  %7.1f ms\n", djpeg);
    else
        std::printf("  djpeg: not installed (libjpeg-turbo-progs)\n");
    std::printf("  imagesaver --version %7.1f ms\n", version);
    std::printf("  /bin/true            %7.1f ms\n", trueMs);
    return missed ? 1 : 0;
}
