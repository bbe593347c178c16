#!/usr/bin/env bash
# PNG renders of a batch of the gallery's pictures, in files per second:
# ansiview's batch form, its single form run once a file, and ansilove (when
# installed) run once a file on the same files.
#
#   bench/png_batch.sh [BUILD_DIR] [COPIES] [ROUNDS]
#
# The batch is COPIES (default 50) copies of each ANSI picture in gallery/;
# each figure is the best of ROUNDS (default 3) runs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
copies=${2:-50}
rounds=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/in"
n=0
for copy in $(seq 1 "$copies"); do
    for art in "$here"/gallery/*.ANS; do
        n=$((n + 1))
        cp "$art" "$work/in/$(printf 'p%05d.ans' "$n")"
    done
done
files=("$work"/in/*.ans)

rate() {  # label, seconds
    awk -v label="$1" -v s="$2" -v n="$n" 'BEGIN { printf "%-34s %5d files %7.3f s %8.1f files/s\n", label, n, s, n / s }'
}
seconds() {  # label command...: the best wall time of the rounds
    local best="" start end
    for _ in $(seq 1 "$rounds"); do
        rm -rf "$work/out-$3"
        start=$(date +%s.%N)
        "${@:2}" >/dev/null
        end=$(date +%s.%N)
        best=$(awk -v a="$start" -v b="$end" -v best="$best" \
            'BEGIN { t = b - a; if (best == "" || t < best) best = t; printf "%.6f", best }')
    done
    rate "$1" "$best"
}

batch() { mkdir "$work/out-$1" && "$build/ansiview" "${@:2}" --png "$work/out-$1" "${files[@]}"; }
singles() {
    mkdir "$work/out-$1"
    for f in "${files[@]}"; do "$build/ansiview" "${@:2}" --png "$work/out-$1/$(basename "$f" .ans).png" "$f"; done
}
ansilove_each() {
    mkdir "$work/out-$1"
    for f in "${files[@]}"; do ansilove -q "${@:2}" -o "$work/out-$1/$(basename "$f" .ans).png" "$f"; done
}

seconds "ansiview --png DIR (one command)" batch dos
seconds "ansiview --ansi=full --png DIR" batch full --ansi=full
seconds "ansiview --png OUT, once a file" singles dos1
if command -v ansilove >/dev/null; then
    seconds "ansilove -b 9, once a file" ansilove_each love -b 9
    seconds "ansilove (8-dot), once a file" ansilove_each love8
else
    echo "ansilove is not installed: no yardstick"
fi
