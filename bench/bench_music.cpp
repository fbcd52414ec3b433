// Processor time of the show's MP3 music: the play list plays a generated 10 s MP3 through the
// MPEG player component and the decoder library (which writes to the sound system, or paces a
// silent output by the clock where there is none), with the component's 1000 ms poll, for
// 10 s of real time. Reported as a share of one core (process CPU time, all threads, over wall
// time), and how late after the file's end the poll noticed it.
//
// Run: build/bench/bench_music (needs sox and lame; uses the decoder library in build/app/).
// Also in the same run: copying one 1920 x 1080 frame (memcpy), the project's yardstick.

#include "BenchSupport.h"
#include "music/MusicSet.h"
#include "platform/MainThread.h"
#include "platform/ProgramPath.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string MakeMp3(const fs::path& dir, double seconds) {
    std::string wav = (dir / "tone.wav").string(), mp3 = (dir / "tone.mp3").string();
    std::string cmd = "sox -q -n -r 44100 -c 2 -b 16 '" + wav + "' synth " +
                      std::to_string(seconds) + " sine 440 vol 0.5 && lame --quiet -b 128 '" + wav +
                      "' '" + mp3 + "'";
    return std::system(cmd.c_str()) == 0 ? mp3 : std::string();
}

void BM_PlayMp3InTheShow(benchmark::State& state) {
    platform::SetMainThread();
    fs::path dir = fs::temp_directory_path() / ("bench-music-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string mp3 = MakeMp3(dir, 10.0);
    if (mp3.empty()) {
        state.SkipWithError("sox or lame failed");
        return;
    }
    fs::path exe = platform::ProgramFileName();
    music::DecoderLibraryFolder = (exe.parent_path().parent_path() / "app").string();
    for (auto _ : state) {
        Clock::time_point ended{};
        music::SetMusicList({mp3}, false, false);
        const double cpu0 = CpuSeconds();
        const auto t0 = Clock::now();
        music::PlayMusicFile("");
        if (!music::MPEGPlayer || !music::MPEGPlayer->Playing()) {
            state.SkipWithError("the MP3 did not start");
            break;
        }
        music::MPEGPlayer->OnPlayEnd = [&](music::TMPEGPlayer*) { ended = Clock::now(); };
        const int32_t lengthMs = music::MPEGPlayer->CachedLength();
        // The poll timer's work at its interval, as the show's window loop runs it.
        auto nextPoll = t0 + std::chrono::milliseconds(1000);
        while (Clock::now() - t0 < std::chrono::seconds(12) && ended == Clock::time_point{}) {
            platform::WaitForMessages(50);
            if (Clock::now() >= nextPoll) {
                music::MPEGPlayer->TimerTick(nullptr);
                nextPoll += std::chrono::milliseconds(1000);
            }
        }
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = CpuSeconds() - cpu0;
        state.counters["cpu_share_pct"] = 100.0 * cpu / wall;
        state.counters["end_noticed_after_ms"] =
            ended == Clock::time_point{}
                ? -1.0
                : std::chrono::duration<double, std::milli>(ended - t0).count() - lengthMs;
        state.counters["length_ms"] = lengthMs;
        music::StopMusic();
    }
    music::FreeMusicPlayers();
    fs::remove_all(dir);
}
BENCHMARK(BM_PlayMp3InTheShow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameCopy(benchmark::State& state) {
    bench::ColdCopyCase(state, size_t(1920) * 1080 * 3);
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
