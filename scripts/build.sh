#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default build/), passing extra CMake arguments on.
# WERROR=ON makes compiler warnings errors (the test command's builds).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=${WERROR:-OFF} "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
