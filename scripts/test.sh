#!/usr/bin/env bash
# Every test: installs what is missing, builds, runs the whole suite, then the suite again under
# AddressSanitizer + UndefinedBehaviorSanitizer and the threaded transition tests under
# ThreadSanitizer. Set QUICK=1 to skip the sanitizer runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
export CTEST_OUTPUT_ON_FAILURE=1

BUILD_DIR=build scripts/build.sh
(cd build && ctest -j"$(nproc)" --timeout 300)
# The pixel tests again on the plain paths: no vector code, no direct frame composition.
(cd build && IMAGESAVER_DISABLE=ssse3,avx2,avx512,direct ctest -j"$(nproc)" --timeout 300 -L 'gfx|picture')

if [ "${QUICK:-0}" != 1 ]; then
  BUILD_DIR=build-asan BUILD_TYPE=Debug scripts/build.sh -DIMAGESAVER_SANITIZE=address,undefined \
    -DIMAGESAVER_BENCH=OFF
  (cd build-asan && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ASAN_OPTIONS=detect_leaks=1 ctest -j"$(nproc)" --timeout 600 -LE e2e)
  BUILD_DIR=build-tsan BUILD_TYPE=RelWithDebInfo scripts/build.sh -DIMAGESAVER_SANITIZE=thread \
    -DIMAGESAVER_BENCH=OFF
  (cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest -j"$(nproc)" --timeout 600 -R 'Thread|Transition')
fi
