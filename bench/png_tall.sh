#!/usr/bin/env bash
# Peak memory and time of `--ansi=full --png` on one tall picture: LINES
# (default 25000) lines of colours and shade blocks, so the kept rows and the
# PNG are as tall as full ANSI makes them. Needs GNU time (/usr/bin/time).
#
#   bench/png_tall.sh [BUILD_DIR] [LINES] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
lines=${2:-25000}
rounds=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

LC_ALL=C awk -v n="$lines" 'BEGIN {
    srand(7)
    for (i = 0; i < n; i++) {
        printf "\033[%s%d;%dm%05d ", i % 3 ? "" : "1;", 30 + i % 8, 40 + int(i / 8) % 8, i
        for (x = 0; x < 66; x++) printf "%c", 176 + int(rand() * 3)
        printf "\r\n"
    }
}' >"$work/tall.ans"

for _ in $(seq 1 "$rounds"); do
    rm -f "$work/tall.png"
    /usr/bin/time -f "%M KB peak, %e s (%U s user)" "$build/ansiview" --ansi=full --png "$work/tall.png" "$work/tall.ans" 2>&1
done
printf '%d lines: a %s-line PNG of %d bytes\n' "$lines" \
    "$(od -An -tu1 -j20 -N4 "$work/tall.png" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')" \
    "$(stat -c %s "$work/tall.png")"
