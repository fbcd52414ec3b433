#!/usr/bin/env bash
# Every test: installs what is missing, builds, runs the whole suite, then the suite again under
# AddressSanitizer + UndefinedBehaviorSanitizer (the end-to-end tests run the sanitized program
# under Xvfb), the threaded transition tests under ThreadSanitizer, and every fuzz target for
# FUZZ_SECONDS (default 20) each. Set QUICK=1 to skip the sanitizer and fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
export CTEST_OUTPUT_ON_FAILURE=1

# Warnings are errors in the builds that are checked warning-free here.
WERROR=ON BUILD_DIR=build scripts/build.sh
(cd build && ctest -j"$(nproc)" --timeout 300)
# The pixel tests again on the plain paths: no vector code, no direct frame composition.
(cd build && IMAGESAVER_DISABLE=ssse3,avx2,avx512,direct ctest -j"$(nproc)" --timeout 300 -L 'gfx|picture|show')
# The Windows build under Wine (skips with one line where the cross tools are missing).
[ "${WINDOWS:-1}" = 0 ] || WERROR=ON scripts/test-windows.sh

if [ "${QUICK:-0}" != 1 ]; then
  BUILD_DIR=build-asan BUILD_TYPE=Debug scripts/build.sh -DIMAGESAVER_SANITIZE=address,undefined \
    -DIMAGESAVER_BENCH=OFF
  (cd build-asan && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ASAN_OPTIONS=detect_leaks=1 ctest -j"$(nproc)" --timeout 600)
  BUILD_DIR=build-tsan BUILD_TYPE=RelWithDebInfo scripts/build.sh -DIMAGESAVER_SANITIZE=thread \
    -DIMAGESAVER_BENCH=OFF
  (cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest -j"$(nproc)" --timeout 600 -R 'Thread|Transition')
  if command -v clang-14 >/dev/null; then WERROR=ON scripts/fuzz.sh "${FUZZ_SECONDS:-20}"; else echo "fuzz: clang-14 not installed, skipped"; fi
fi
