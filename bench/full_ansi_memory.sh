#!/usr/bin/env bash
# Peak memory of full ANSI against the size of the file it reads: up to MB
# (default 512; a power of two of screens, so from half of it) megabytes of an animation (a screen of colours after every ESC[2J),
# whose picture is one screen however long the file, drawn with --png. The
# ratio is the peak over the file's size. Needs GNU time (/usr/bin/time).
#
#   bench/full_ansi_memory.sh [BUILD_DIR] [MB]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
megabytes=${2:-512}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

LC_ALL=C awk 'BEGIN {
    printf "\033[2J"
    for (i = 0; i < 24; i++) {
        printf "\033[%d;%dm", 30 + i % 8, 40 + int(i / 8) % 8
        for (x = 0; x < 79; x++) printf "%c", 176 + (x + i) % 3
        printf "\r\n"
    }
}' >"$work/screen.ans"
screen_bytes=$(stat -c %s "$work/screen.ans")
copies=$(( (megabytes << 20) / screen_bytes ))
# Doubling: the file is built in log(copies) appends.
cp "$work/screen.ans" "$work/anim.ans"
have=1
while (( have * 2 <= copies )); do
    cat "$work/anim.ans" "$work/anim.ans" >"$work/next.ans" && mv "$work/next.ans" "$work/anim.ans"
    have=$(( have * 2 ))
done
file_bytes=$(stat -c %s "$work/anim.ans")
peak_kb=$(/usr/bin/time -f "%M" "$build/ansiview" --png "$work/anim.png" "$work/anim.ans" 2>&1 >/dev/null | tail -1)
awk -v f="$file_bytes" -v p="$peak_kb" 'BEGIN {
    printf "file %.0f MB, peak %.1f MB: peak / file %.4f\n", f / 1048576, p / 1024, p * 1024 / f
}'
