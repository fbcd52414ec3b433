/*
 * Decides once per process which vector instruction sets the pixel code may use: each Use* caches,
 * in a function-local static, whether the processor supports a set and the disable list leaves it
 * out, and builds for other processors answer false throughout.
 */
#include "gfx/Simd.h"

#include <cstdlib>
#include <string>

namespace gfx {

bool DisabledByEnvironment(std::string_view word) {
    static const std::string list = [] {
        const char* value = std::getenv("IMAGESAVER_DISABLE");
        return std::string(value ? value : "");
    }();
    size_t start = 0;
    while (start <= list.size()) {
        // Either a comma or a space ends a word, so "ssse3, avx2" splits into "ssse3", an empty
        // piece and "avx2"; each piece must equal word exactly.
        size_t end = list.find_first_of(", ", start);
        if (end == std::string::npos)
            end = list.size();
        if (std::string_view(list).substr(start, end - start) == word)
            return true;
        start = end + 1;
    }
    return false;
}

#if defined(__x86_64__) || defined(__i386__)

bool UseSsse3() {
    static const bool use = __builtin_cpu_supports("ssse3") && !DisabledByEnvironment("ssse3");
    return use;
}

bool UseAvx2() {
    static const bool use = __builtin_cpu_supports("avx2") && !DisabledByEnvironment("avx2");
    return use;
}

bool UseAvx512() {
    static const bool use = __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi2") &&
                            !DisabledByEnvironment("avx512");
    return use;
}

#else

bool UseSsse3() {
    return false;
}
bool UseAvx2() {
    return false;
}
bool UseAvx512() {
    return false;
}

#endif

} // namespace gfx
