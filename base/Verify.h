#pragma once
// VERIFY(condition, what): checks an invariant the code relies on (the main thread, a row inside
// its bitmap) in debug and sanitizer builds, where a broken one stops the program at once with
// the place and what was expected; release builds compile it away.

#include "base/Sanitizers.h"

#include <cstdio>
#include <cstdlib>

#if !defined(NDEBUG) || defined(IMAGESAVER_ASAN) || defined(IMAGESAVER_TSAN)
#define IMAGESAVER_VERIFY_ON 1
#elif defined(__has_feature)
#if __has_feature(undefined_behavior_sanitizer)
#define IMAGESAVER_VERIFY_ON 1
#endif
#endif

namespace base {

[[noreturn]] inline void VerifyFailed(const char* condition, const char* what, const char* file,
                                      int line) {
    std::fprintf(stderr, "%s:%d: verify failed: %s (%s)\n", file, line, what, condition);
    std::abort();
}

} // namespace base

#ifdef IMAGESAVER_VERIFY_ON
#define VERIFY(condition, what)                                                                    \
    ((condition) ? void(0) : ::base::VerifyFailed(#condition, what, __FILE__, __LINE__))
#else
#define VERIFY(condition, what) void(0)
#endif
