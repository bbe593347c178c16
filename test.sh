#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test on every
# core. With no argument it reuses ./run.sh's build (build/); a preset of
# CMakePresets.json (dev, debug, release, sanitize, fuzz...) builds and tests
# in its own folder, with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh --test
preset=${1:-default}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j"$(nproc)"
