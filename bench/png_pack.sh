#!/usr/bin/env bash
# Pictures a second, and peak memory, of `--png` over a pack of COUNT
# (default 300) pictures against the same files unpacked on disk, in one
# run, with the same number of processes (--jobs, default 1). The pictures
# are copies of the gallery's, each made different by a line of its own.
# Needs GNU time (/usr/bin/time) and python3 (its zipfile writes the pack).
#
#   bench/png_pack.sh [BUILD_DIR] [COUNT] [JOBS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
count=${2:-300}
jobs=${3:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/files" "$work/out-files" "$work/out-pack"
mapfile -t art < <(ls "$here"/gallery/*.ANS)
for i in $(seq 1 "$count"); do
    source=${art[$(((i - 1) % ${#art[@]}))]}
    { printf '\033[0m%05d\r\n' "$i"; cat "$source"; } >"$work/files/pic$(printf %05d "$i").ans"
done
(cd "$work/files" && python3 -c '
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name in sorted(sys.argv[2:]):
        z.write(name, "art/" + name)
' "$work/pack.zip" ./*.ans)

# One run of each: the seconds and the peak resident set in KB.
measure() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$build/ansiview" --jobs="$jobs" --png "$@" >/dev/null
    cat "$work/time"
}
read -r files_s files_kb < <(measure "$work/out-files" "$work"/files/*.ans)
read -r pack_s pack_kb < <(measure "$work/out-pack" "$work/pack.zip")
drawn_files=$(ls "$work/out-files" | wc -l)
drawn_pack=$(ls "$work/out-pack" | wc -l)
awk -v n="$count" -v fs="$files_s" -v ps="$pack_s" -v fk="$files_kb" -v pk="$pack_kb" \
    -v df="$drawn_files" -v dp="$drawn_pack" -v size="$(stat -c %s "$work/pack.zip")" 'BEGIN {
    printf "%d pictures (%d and %d drawn), pack of %d bytes\n", n, df, dp, size
    printf "files: %.2f s, %.0f pictures/s, peak %d KB\n", fs, n / (fs > 0 ? fs : 0.01), fk
    printf "pack:  %.2f s, %.0f pictures/s, peak %d KB\n", ps, n / (ps > 0 ? ps : 0.01), pk
    printf "pack against files: %.2f of the speed, %.2f of the peak memory\n",
           (ps > 0 ? fs / ps : 0), (fk > 0 ? pk / fk : 0)
}'
