#!/usr/bin/env bash
# --png --jobs: files per second drawn by 1, 2, 4, 8 and as many processes as
# there are processors, on one batch, each against one process, in one run.
#
#   bench/png_jobs.sh [BUILD_DIR] [FILES] [OUT_PARENT]
#
# The batch is FILES (default 2000) copies of the gallery's ANSI pictures;
# the PNG files go to a new folder in OUT_PARENT (default: $TMPDIR or /tmp),
# so a tmpfs there (/dev/shm) leaves the disk's own cost of each file out.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
files=${2:-2000}
work=$(mktemp -d "${3:-${TMPDIR:-/tmp}}/png-jobs-XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/in"
arts=("$here"/gallery/*.ANS)
for n in $(seq 1 "$files"); do
    cp "${arts[$((n % ${#arts[@]}))]}" "$work/in/$(printf 'p%05d.ans' "$n")"
done
cores=$(nproc)
echo "$files files, $cores processors, PNG files into $(df --output=fstype "$work" | tail -1) at $work"

# Processes cannot scale past the processors free: the load is printed with
# the figures, and the processor time a file took beside each.
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
one=""
TIMEFORMAT='%R %U %S'
for jobs in 1 2 4 8 "$cores"; do
    rm -rf "$work/out" && mkdir "$work/out"
    times=$( { time "$build/ansiview" --jobs="$jobs" --png "$work/out" "$work"/in/*.ans >/dev/null; } 2>&1 )
    drawn=$(find "$work/out" -name '*.png' | wc -l)
    [ "$drawn" -eq "$files" ] || { echo "only $drawn of $files PNG files written: $times" >&2; exit 1; }
    read -r wall user sys <<<"$times"
    rate=$(awk -v t="$wall" -v n="$files" 'BEGIN { printf "%.1f", n / t }')
    one=${one:-$rate}
    awk -v j="$jobs" -v r="$rate" -v one="$one" -v cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" -v n="$files" \
        'BEGIN { printf "--jobs=%-3s %8.1f files/s   %5.2f times one process%s   %.2f ms of processor a file\n", j, r, r / one, j == 8 ? " (>= 6)" : "       ", 1000 * cpu / n }'
done
