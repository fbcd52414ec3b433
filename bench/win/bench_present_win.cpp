// The Windows window layer's present, against FLTK's own image call and a plain copy of the
// frame's bytes in the same run: one whole frame put on a borderless window covering the
// screen, the median of many. The form's path converts the 24-bit rows to a 32-bit
// device-independent bitmap and copies it with SetDIBitsToDevice; fl_draw_image is given rows
// already in its RGB order, so it is timed without any conversion of ours. Google Benchmark is
// not among the Windows libraries, hence a plain program. Needs a display, for instance under
// Wine:
//
//   Xvfb :5 -screen 0 1024x768x24 & DISPLAY=:5 wine build-win/bench/bench_present_win.exe

#include "gfx/Bitmap.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <windows.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Runs = 100;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class Fn> double MedianMs(Fn fn) {
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        auto start = Clock::now();
        fn();
        // The system may batch drawing calls: the time counts until they are done.
        GdiFlush();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return Median(times);
}

} // namespace

int main() {
    if (!platform::ui::TApplication::Initialize())
        return 1;
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    platform::ui::TForm form;
    form.BorderStyle = platform::ui::bsNone;
    form.WindowState = platform::ui::wsMaximized;
    form.Show();
    for (int i = 0; i < 20; ++i)
        Fl::wait(0.02);

    gfx::Bitmap frame(w, h);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = frame.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            row[x * 3 + 0] = uint8_t(x * 200 / w + (x ^ y) % 7);
            row[x * 3 + 1] = uint8_t(y * 180 / h);
            row[x * 3 + 2] = uint8_t((x + y) * 150 / (w + h));
        }
    }
    std::vector<uint8_t> copy(frame.ByteSize());
    std::vector<uint8_t> rgb(frame.ByteSize());
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = frame.Bits()[i + 2];
        rgb[i + 1] = frame.Bits()[i + 1];
        rgb[i + 2] = frame.Bits()[i];
    }

    double memcpyMs = MedianMs([&] { std::memcpy(copy.data(), frame.Bits(), copy.size()); });
    double formMs = MedianMs([&] { form.PresentBitmap(frame, frame.Bounds(), 0, 0); });
    // One pixel through the form makes its window the current drawing target.
    double toolkitMs = MedianMs([&] {
        form.PresentBitmap(frame, {0, 0, 1, 1}, 0, 0);
        fl_draw_image(rgb.data(), 0, 0, w, h, 3);
    });
    std::printf("frame %dx%d, median of %d\n", w, h, Runs);
    std::printf("  frame copy (memcpy)        %8.3f ms\n", memcpyMs);
    std::printf("  form present (DIB)         %8.3f ms  %5.1fx the copy\n", formMs,
                formMs / memcpyMs);
    std::printf("  fl_draw_image              %8.3f ms  %5.1fx the copy\n", toolkitMs,
                toolkitMs / memcpyMs);
    form.Close();
    return 0;
}
