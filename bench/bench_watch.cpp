// What the idle watcher costs while nothing happens: the real program's --watch on a private
// Xvfb server with a private session bus, left alone for a minute with an idle time longer
// than that. Reported: its share of one processor over the minute, how often it woke (the
// kernel's count of voluntary context switches), and its resident memory at the end. Target:
// no measurable processor time, a handful of wake-ups (none from polling), a few MB.

#include <benchmark/benchmark.h>

#include "support/XTestSupport.h"

#include <string>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace xtest;

namespace {

struct TUsage {
    double CpuSeconds = 0;
    long Wakeups = 0;
    long RssKb = 0;
};

TUsage Usage(pid_t pid) {
    TUsage u;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold blanks, start past its ")".
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoul(field);
        if (i == 15)
            stime = std::stoul(field);
    }
    u.CpuSeconds = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            u.RssKb = std::stol(line.substr(6));
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            u.Wakeups = std::stol(line.substr(24));
    }
    return u;
}

void BM_WatcherIdleMinute(benchmark::State& state) {
    TXvfb x(1024, 768);
    TSaverFolder saver;
    fs::create_directories(saver.Dir() / "config" / "imagesaver");
    std::ofstream(saver.Dir() / "config" / "imagesaver" / "watch.ini")
        << "[Watch]\nSaver=" << saver.Program() << "\nIdleSeconds=3600\nLock=0\n";
    std::string socket = saver.Path("session-bus");
    TProcess bus({"sh", "-c", "exec dbus-daemon --session --nofork --address=\"$0\" 2>/dev/null",
                  "unix:path=" + socket},
                 {});
    WaitFor([&] { return fs::exists(socket); });
    auto env = saver.Env(x);
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + socket;
    env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + saver.Path("no-system-bus");
    env["WAYLAND_DISPLAY"] = "";
    TProcess watcher({saver.Program(), "--watch"}, env);
    // Past its start-up, which is not what is measured.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (!watcher.Running()) {
        state.SkipWithError("the watcher did not start");
        return;
    }
    TUsage before{}, after{};
    for (auto _ : state) {
        before = Usage(watcher.Pid());
        std::this_thread::sleep_for(std::chrono::seconds(60));
        after = Usage(watcher.Pid());
        state.SetIterationTime(60);
    }
    state.counters["cpu_share_percent"] = (after.CpuSeconds - before.CpuSeconds) / 60.0 * 100.0;
    state.counters["wakeups_per_minute"] = double(after.Wakeups - before.Wakeups);
    state.counters["rss_kB"] = double(after.RssKb);
}
BENCHMARK(BM_WatcherIdleMinute)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
