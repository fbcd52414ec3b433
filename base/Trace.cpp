/*
 * Keeps one trace file for the whole process, opened for appending on first use when
 * IMAGESAVER_TRACE is set and not empty, and closed at exit. Trace stamps each line with the
 * seconds since that first use and writes it under a mutex. TraceSwallowed rethrows the exception
 * in flight to read its message.
 */
#include "base/Trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>

namespace base {

namespace {

struct TTraceFile {
    std::mutex Lock;
    std::FILE* File = nullptr;
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();

    TTraceFile() {
        const char* path = std::getenv("IMAGESAVER_TRACE");
        if (path && *path)
            File = std::fopen(path, "a");
    }
    ~TTraceFile() {
        if (File)
            std::fclose(File);
    }
};

TTraceFile& TheTrace() {
    // A function-local static is built once, thread-safely, on first call, so Start counts from
    // the first trace use and not from program start.
    static TTraceFile trace;
    return trace;
}

} // namespace

bool TraceEnabled() {
    return TheTrace().File != nullptr;
}

void Trace(std::string_view topic, std::string_view message) noexcept {
    TTraceFile& trace = TheTrace();
    if (!trace.File)
        return;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - trace.Start).count();
    std::lock_guard<std::mutex> hold(trace.Lock);
    std::fprintf(trace.File, "%.3f %.*s: %.*s\n", seconds, int(topic.size()), topic.data(),
                 int(message.size()), message.data());
    std::fflush(trace.File);
}

void TraceSwallowed(std::string_view what) noexcept {
    if (!TraceEnabled())
        return;
    try {
        try {
            // Rethrows the exception being handled; called outside a catch handler, this would
            // call std::terminate.
            throw;
        } catch (const std::exception& e) {
            Trace(what, std::string("exception: ") + e.what());
        } catch (...) {
            Trace(what, "exception of an unknown type");
        }
    } catch (...) {
        // Out of memory for the message: the trace misses one line.
    }
}

} // namespace base
