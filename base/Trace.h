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

// Inside a catch block that swallows a failure, one the user is meant to see nothing of (a
// backdrop that does not load, a frame or a paint that fails, a save that cannot be written):
// the developer sees it in the trace as "<what>: exception: <message>". `what` names what
// failed, such as "backdrop /path/picture.jpg".
void TraceSwallowed(std::string_view what) noexcept;

} // namespace base
