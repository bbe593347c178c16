#!/usr/bin/env bash
# clang-tidy with the project's .clang-tidy over every source file the build
# compiles (its compile_commands.json), on every core. Any finding fails.
# Usage: tools/tidy.sh [BUILD_DIR]   (default: build, configured if missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [[ ! -f $build/compile_commands.json ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DANSIVIEW_WERROR=ON >/dev/null
fi
build=$(cd "$build" && pwd)
# The generated sources (the screens' catalogue) include headers that exist
# only after a build.
cmake --build "$build" | grep -v '^ninja: no work to do' || true
# Our own sources only: the build folder's generated files are not ours to tidy.
folders='app|ansi|files|ui|services|mod|screens|platform|launcher|tools|tests|bench|fuzz'
files=$(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" | sort -u |
  grep -E "^$root/($folders)/.*\.cpp$")
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# A g++ build's flags may name warnings clang does not know: not findings.
xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
  --extra-arg=-Wno-unknown-warning-option <<<"$files" >"$log" 2>&1 || status=$?
# Each file's count of what it found is noise beside the findings themselves.
grep -v -E '^[0-9]+ (warning|error)s? (and [0-9]+ errors? )?generated\.$' "$log" || true
if [[ $status -ne 0 ]]; then
  echo "clang-tidy: findings above" >&2
  exit 1
fi
echo "clang-tidy: $(wc -l <<<"$files") files, no findings"
