// What loading a camera photo costs the show: a 24-megapixel JPEG decoded and prepared for a
// 1920 x 1080 screen by the picture control, against the bare libjpeg decode of the same file
// in the same run. The ratio is what matters; the target is at most 1.5. The same photo with a
// wide-gamut colour profile gives the cost of converting its colours, as a ratio to the bare
// decode too (target at most 0.25).

#include "gfx/Codecs.h"
#include "gfx/ColorProfile.h"
#include "picture/Skivoscreen.h"
#include "platform/MainThread.h"
#include "tests/support/ColorProfiles.h"
#include "tests/support/JpegWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <jpeglib.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PhotoW = 6000, PhotoH = 4000;
std::string PhotoPath, TaggedPhotoPath;

// Smooth shading, a few hard edges and fine grain: compresses and decodes like a photo, unlike
// a flat test card.
gfx::Bitmap MakePhoto() {
    gfx::Bitmap bmp(PhotoW, PhotoH);
    std::vector<float> sx(PhotoW), sy(PhotoH);
    for (int x = 0; x < PhotoW; ++x)
        sx[size_t(x)] = 60.0f * std::sin(x * 0.0021f) + 25.0f * std::sin(x * 0.031f);
    for (int y = 0; y < PhotoH; ++y)
        sy[size_t(y)] = 50.0f * std::cos(y * 0.0017f) + 20.0f * std::sin(y * 0.043f);
    auto clamp = [](float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f)); };
    uint32_t seed = 12345;
    for (int y = 0; y < PhotoH; ++y) {
        uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < PhotoW; ++x) {
            seed = seed * 1664525u + 1013904223u;
            float grain = float(int(seed >> 28) - 8);
            bool building = (x / 700 + y / 900) % 3 == 0 && y > 1500;
            float base = 128 + sx[size_t(x)] + sy[size_t(y)] + (building ? -40.0f : 0.0f);
            row[x * 3 + 0] = clamp(base + 30 + grain - y * 0.01f);
            row[x * 3 + 1] = clamp(base + grain);
            row[x * 3 + 2] = clamp(base - 20 + grain + x * 0.008f);
        }
    }
    return bmp;
}

// The reference: libjpeg alone, full size, the same decoding settings, into a new buffer each
// time (a warm buffer reused across iterations would skip the page faults any real load pays).
void BareDecode(benchmark::State& state) {
    for (auto _ : state) {
        FILE* f = std::fopen(PhotoPath.c_str(), "rb");
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr jerr;
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGR;
        cinfo.dct_method = JDCT_ISLOW;
        cinfo.do_fancy_upsampling = TRUE;
        jpeg_start_decompress(&cinfo);
        size_t stride = size_t(cinfo.output_width) * 3;
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[stride * cinfo.output_height]);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.get() + stride * cinfo.output_scanline;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        benchmark::DoNotOptimize(pixels.get());
    }
}

// The project's decoder alone, to tell its share from the fitting's.
void DecodeOnly(benchmark::State& state) {
    for (auto _ : state) {
        gfx::Bitmap bmp = gfx::LoadJpeg(PhotoPath);
        benchmark::DoNotOptimize(bmp.Bits());
    }
}

// What the show does per picture: load, fit to the screen, and the rest of the chain.
void LoadAndFit(benchmark::State& state) {
    pic::TSkivoscreen control;
    control.SetAutoSize(false);
    control.SetBounds(0, 0, 1920, 1080);
    control.FitToControl = true;
    for (auto _ : state) {
        control.LoadPictureFile(PhotoPath);
        if (control.Picture().Height() != 1080) {
            state.SkipWithError("the photo was not prepared");
            break;
        }
    }
}

// The same with the decoder's reduced scales for photos much larger than the screen.
void LoadAndFitScaled(benchmark::State& state) {
    pic::TSkivoscreen control;
    control.SetAutoSize(false);
    control.SetBounds(0, 0, 1920, 1080);
    control.FitToControl = true;
    control.LoadOptions.FastJpegDecode = true;
    for (auto _ : state) {
        control.LoadPictureFile(PhotoPath);
        if (control.Picture().Height() != 1080) {
            state.SkipWithError("the photo was not prepared");
            break;
        }
    }
}

// The photo's file again with a camera's profile (Adobe RGB) in an APP2 segment.
void WriteTagged(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    const std::vector<uint8_t> tagged = testsupport::icc::WithJpegProfile(
        std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), testsupport::icc::AdobeRgb(),
        false, 60000);
    std::ofstream(to, std::ios::binary)
        .write(reinterpret_cast<const char*>(tagged.data()), std::streamsize(tagged.size()));
}

gfx::ColorTransformCache ColorTransforms;

gfx::ColorOptions Managed() {
    gfx::ColorOptions colors;
    colors.Manage = true;
    colors.Cache = &ColorTransforms;
    return colors;
}

// The tagged photo decoded with its colours converted to sRGB, as the show loads it: the rows
// are converted on the second core while the decoder is at work on the next ones.
void DecodeWithProfile(benchmark::State& state) {
    const gfx::ColorOptions colors = Managed();
    gfx::JpegDecodeOptions options;
    options.Color = &colors;
    for (auto _ : state) {
        gfx::Bitmap bmp = gfx::LoadJpegEx(TaggedPhotoPath, options).Picture;
        benchmark::DoNotOptimize(bmp.Bits());
    }
}

// The conversion alone, on the decoded pixels (the transform made once and kept).
void ConvertOnly(benchmark::State& state) {
    gfx::Bitmap bmp = gfx::LoadJpeg(PhotoPath);
    const gfx::ColorOptions colors = Managed();
    const gfx::SourceColor source = gfx::SourceColor::FromIcc(testsupport::icc::AdobeRgb());
    for (auto _ : state) {
        bool converted = gfx::ConvertColors(colors, source, false, gfx::PixelLayout::Bgr,
                                            bmp.Bits(), bmp.Stride(), gfx::PixelLayout::Bgr,
                                            bmp.Bits(), bmp.Stride(), bmp.Width(), bmp.Height());
        if (!converted) {
            state.SkipWithError("the photo was not converted");
            break;
        }
        benchmark::DoNotOptimize(bmp.Bits());
    }
}

// How far the reduced-scale picture is from the full-size one: mean and largest difference
// per channel, and the peak signal-to-noise ratio.
void PrintScaledQuality() {
    gfx::Bitmap fitted[2];
    for (int fast = 0; fast < 2; ++fast) {
        pic::TSkivoscreen control;
        control.SetAutoSize(false);
        control.SetBounds(0, 0, 1920, 1080);
        control.FitToControl = true;
        control.LoadOptions.FastJpegDecode = fast != 0;
        control.LoadPictureFile(PhotoPath);
        fitted[fast] = control.Picture().Bitmap();
    }
    if (fitted[0].Width() != fitted[1].Width() || fitted[0].Height() != fitted[1].Height()) {
        std::printf("reduced scale: sizes differ (%d x %d against %d x %d)\n", fitted[1].Width(),
                    fitted[1].Height(), fitted[0].Width(), fitted[0].Height());
        return;
    }
    double sum = 0, squares = 0;
    int worst = 0;
    for (size_t i = 0; i < fitted[0].ByteSize(); ++i) {
        int d = std::abs(int(fitted[0].Bits()[i]) - int(fitted[1].Bits()[i]));
        sum += d;
        squares += double(d) * d;
        worst = std::max(worst, d);
    }
    double n = double(fitted[0].ByteSize());
    double mse = squares / n;
    std::printf("reduced scale against full size: mean difference %.3f, largest %d, PSNR %.1f dB\n",
                sum / n, worst, mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0);
}

BENCHMARK(BareDecode)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(3.0);
BENCHMARK(DecodeOnly)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(3.0);
BENCHMARK(LoadAndFit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(3.0);
BENCHMARK(LoadAndFitScaled)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(3.0);
BENCHMARK(DecodeWithProfile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(3.0);
BENCHMARK(ConvertOnly)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(3.0);

// Prints the usual table and keeps each benchmark's times for the ratios at the end: the
// median when it ran with repetitions, else its one measurement.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Times, CpuTimes;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            std::string name = run.run_name.function_name;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median)
                FMedians[name] = true;
            else if (run.run_type == Run::RT_Aggregate || FMedians[name])
                continue;
            Times[name] = run.GetAdjustedRealTime();
            CpuTimes[name] = run.GetAdjustedCPUTime();
        }
    }

private:
    std::map<std::string, bool> FMedians;
};

double Find(const std::map<std::string, double>& times, const std::string& name) {
    auto it = times.find(name);
    return it == times.end() ? 0 : it->second;
}

void PrintRatios(const std::map<std::string, double>& times, const char* clock) {
    double bare = Find(times, "BareDecode"), decode = Find(times, "DecodeOnly"),
           load = Find(times, "LoadAndFit");
    if (bare <= 0)
        return;
    std::printf("%s: decode by the codec / bare libjpeg: %.2fx\n", clock, decode / bare);
    if (load > 0)
        std::printf("%s: load and fit to 1920 x 1080 / bare libjpeg: %.2fx (target <= 1.50)\n",
                    clock, load / bare);
    double scaled = Find(times, "LoadAndFitScaled");
    if (scaled > 0)
        std::printf("%s: load and fit at a reduced scale / bare libjpeg: %.2fx (target <= 0.40)\n",
                    clock, scaled / bare);
    double convert = Find(times, "ConvertOnly"), tagged = Find(times, "DecodeWithProfile");
    // In the decoder the conversion runs beside the decoding; what counts is the time it adds.
    if (tagged > 0 && decode > 0)
        std::printf(
            "%s: time a profile adds to the decode / bare libjpeg: %.2fx (target <= 0.25)\n", clock,
            (tagged - decode) / bare);
    if (convert > 0)
        std::printf("%s: colour conversion alone, after decoding / bare libjpeg: %.2fx\n", clock,
                    convert / bare);
}

} // namespace

int main(int argc, char** argv) {
    platform::SetMainThread();
    benchmark::Initialize(&argc, argv);
    auto dir = std::filesystem::temp_directory_path() / ("bench_load_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    PhotoPath = (dir / "photo.jpg").string();
    testsupport::WriteJpeg(PhotoPath, MakePhoto(), 90, false);
    TaggedPhotoPath = (dir / "tagged.jpg").string();
    WriteTagged(PhotoPath, TaggedPhotoPath);
    std::printf("photo: %d x %d, %.1f MB JPEG\n", PhotoW, PhotoH,
                double(std::filesystem::file_size(PhotoPath)) / 1e6);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    PrintRatios(reporter.Times, "wall clock");
    // The fit runs on two threads, so processor time adds both; on a busy machine the wall
    // clock suffers when the second core is taken.
    PrintRatios(reporter.CpuTimes, "processor time");
    PrintScaledQuality();
    std::filesystem::remove_all(dir);
    return 0;
}
