#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every
# test on every core. BUILD_DIR and CMAKE_ARGS choose another build.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DANSIVIEW_WERROR=ON ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
