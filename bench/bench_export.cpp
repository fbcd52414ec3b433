// Export speed: the show of a saver with four 1920 x 1080 photos (EffectSpeed 3, a new picture
// every second, every effect but the rotations, captions on) run on the virtual clock and
// written as a YUV4MPEG2 stream, against the length of video it makes (x_real_time: seconds of
// video per second of work; 1 = real time). The stream goes to /dev/null so the disk does not
// set the pace. Also in the same run: the colour conversion of one frame alone, and copying
// one frame's bytes (memcpy), which both frame costs are given against.
//
//   build/bench/bench_export

#include "BenchSupport.h"
#include "gfx/Codecs.h"
#include "platform/Random.h"
#include "settings/SaverSetting.h"
#include "show/ExportShow.h"
#include "show/ExportVideo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

constexpr int W = 1920, H = 1080, Fps = 30;

gfx::Bitmap Photo(uint32_t seed) {
    return bench::SyntheticPhoto(W, H, seed);
}

// The photos, written once per process into a folder of their own, removed at the end.
struct TPhotoFolder {
    std::string Dir;
    std::vector<std::string> Paths;
    TPhotoFolder()
        : Dir((std::filesystem::temp_directory_path() /
               ("bench-export-" + std::to_string(getpid())))
                  .string()) {
        std::filesystem::create_directories(Dir);
        for (uint32_t i = 0; i < 4; ++i) {
            Paths.push_back(Dir + "/photo" + std::to_string(i) + ".bmp");
            gfx::SaveBmp(Photo(i + 1), Paths.back());
        }
    }
    ~TPhotoFolder() {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
};

const std::vector<std::string>& Photos() {
    static TPhotoFolder folder;
    return folder.Paths;
}

void UseSaver() {
    settings::TSaverSetting& s = settings::SaverSetting;
    s.PictureList = std::make_shared<settings::TStringList>(Photos());
    s.EffectSpeed = 3;
    s.ImageInterval = 1;
    s.RandomImage = false;
    s.StetchImage = true;
    s.BackgroundColor = 0;
    s.Back_Mode_UseColor = true;
    s.Position = 3;
    s.ForceHide = false;
    s.IncludeFilename = true;
    s.FontName = "DejaVu Sans";
    s.FontSize = 20;
    s.FontColor = 0xFFFFFF;
    s.Transitions.reset();
    for (int e = 1; e <= 127; ++e)
        if (e < 119 || e > 122)
            s.Transitions.set(size_t(e));
}

void BM_ExportY4m(benchmark::State& state) {
    UseSaver();
    show::TExportPlan plan;
    plan.Width = W;
    plan.Height = H;
    plan.Fps = Fps;
    plan.Frames = 10 * Fps;
    show::TI420Frame frame;
    frame.SetSize(W, H);
    FILE* null = std::fopen("/dev/null", "wb");
    int64_t frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        platform::RandSeed(1);
        auto t0 = std::chrono::steady_clock::now();
        show::TExportStats stats =
            show::RunShowExport(plan, [&](const gfx::Bitmap& bgr, bool unchanged) {
                if (!unchanged)
                    show::BgrToI420(bgr, frame);
                std::fwrite("FRAME\n", 1, 6, null);
                std::fwrite(frame.Data.data(), 1, frame.Data.size(), null);
            });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        frames += stats.Frames;
    }
    std::fclose(null);
    state.counters["x_real_time"] = (double(frames) / Fps) / seconds;
    state.counters["ms_per_frame"] = seconds * 1000 / double(frames);
}
BENCHMARK(BM_ExportY4m)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ConvertFrame(benchmark::State& state) {
    gfx::Bitmap bgr = Photo(5);
    show::TI420Frame frame;
    frame.SetSize(W, H);
    for (auto _ : state) {
        show::BgrToI420(bgr, frame);
        benchmark::DoNotOptimize(frame.Data.data());
    }
}
BENCHMARK(BM_ConvertFrame)->Unit(benchmark::kMillisecond);

void BM_CopyFrame(benchmark::State& state) {
    bench::ColdCopyCase(state, size_t(W) * H * 3);
}
BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
