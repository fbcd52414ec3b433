#pragma once
// Which sanitizer a build runs under, for the few places that must know (memory poisoning, leak
// suppressions, checks that fork or bound the address space). GCC says so with
// __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang with __has_feature.

#if defined(__SANITIZE_ADDRESS__)
#define IMAGESAVER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IMAGESAVER_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define IMAGESAVER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define IMAGESAVER_TSAN 1
#endif
#endif
