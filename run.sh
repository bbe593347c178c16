#!/usr/bin/env bash
# Installs what is missing, builds, and starts the viewer in the sample gallery.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
cd gallery
exec ../build/ansiview
