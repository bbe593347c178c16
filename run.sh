#!/usr/bin/env bash
# Installs what is missing, builds the viewer and what it loads (not the tests,
# benches or tools), and starts it in the sample gallery.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset viewer
cd gallery
exec ../build/ansiview "$@"
