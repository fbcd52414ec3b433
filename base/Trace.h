#pragma once
// The trace: a file of one-line records of what went wrong or what was chosen, written only when
// the environment variable IMAGESAVER_TRACE names a file. The show never prints anything; this is
// where a user or a developer looks when a picture does not appear or a saver just ends.

#include <string_view>

namespace base {

// True when IMAGESAVER_TRACE names a file (read once per process).
bool TraceEnabled();

// Appends "<seconds since start> <topic>: <message>" as one line and flushes it; does nothing
// when tracing is off. Safe from any thread, and never throws.
void Trace(std::string_view topic, std::string_view message) noexcept;

// Inside a catch block: traces the exception being handled, with its message when it is a
// std::exception. `where` says who caught it.
void TraceCurrentException(std::string_view where) noexcept;

} // namespace base
