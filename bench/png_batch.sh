#!/usr/bin/env bash
# PNG renders of a batch of the gallery's pictures, in files per second:
# ansiview's batch form, its single form run once a file, and ansilove (when
# installed) run once a file on the same files.
#
#   bench/png_batch.sh [BUILD_DIR] [COPIES]
#
# The batch is COPIES (default 50) copies of each ANSI picture in gallery/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
copies=${2:-50}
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
seconds() {  # command...: its wall time
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }'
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

rate "ansiview --png DIR (one run)" "$(seconds batch dos)"
rate "ansiview --ansi=full --png DIR" "$(seconds batch full --ansi=full)"
rate "ansiview --png OUT, once a file" "$(seconds singles dos1)"
if command -v ansilove >/dev/null; then
    rate "ansilove -b 9, once a file" "$(seconds ansilove_each love -b 9)"
    rate "ansilove (8-dot), once a file" "$(seconds ansilove_each love8)"
else
    echo "ansilove is not installed: no yardstick"
fi
