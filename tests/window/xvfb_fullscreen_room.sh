#!/usr/bin/env bash
# A wide picture that shows while the window is fullscreen gets its room in
# the window once fullscreen is left, as had it shown there: 160 columns on
# a 1366 x 768 desktop of a window manager (openbox), 1280 x 400 in 8-dot
# cells, where the window's own 720 x 400 showed it in small.
set -u
ansiview=$1
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
command -v openbox >/dev/null || { echo "SKIP: no openbox (tools/install-deps.sh --test)"; exit 77; }
# shellcheck source=xvfb.sh
source "$(dirname "$0")/xvfb.sh"
wm_pid=
trap '[ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null; cleanup' EXIT

# The screen is a file too (-fbdir), which tells when the picture shows.
mkdir "$work/fb"
start_xvfb -screen 0 1366x768x24 -fbdir "$work/fb"
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done

{
    printf 'wide\032SAUCE00'
    printf '%75s' ''
    printf '20270102\0\0\0\0\001\001\240\0\031\0\0\0\0\0\0\0'
    printf '\0%.0s' $(seq 22)
} >"$work/wide.ans"
(cd "$work" && unset ANSIVIEW_HOST && SDL_AUDIODRIVER=dummy exec "$ansiview" --info wide.ans </dev/null >"$work/out" 2>&1) &
app_pid=$!
wid=$(timeout 10 xdotool search --sync --name '^ansiview$' | head -1)
[ -n "$wid" ] || fail "no window: $(cat "$work/out")"
xdotool windowactivate --sync "$wid"

# Waits (up to 10 s) for the window to be that size.
wait_size() {
    local g=
    for _ in $(seq 200); do
        g=$(xdotool getwindowgeometry "$wid" 2>&1)
        case $g in *"Geometry: $1"*) return 0 ;; esac
        sleep 0.05
    done
    fail "the window is not $1: $g"
}
wait_size 720x400
xdotool key F11
wait_size 1366x768
# The information screen's key; the picture shows fullscreen, its "w" in
# 8-dot cells at 43,184, where the information screen has none.
fb="$work/fb/Xvfb_screen0"
field() { od -An -tu4 --endian=big -j $((4 * $1)) -N 4 "$fb" | tr -d ' '; }
data=$(($(field 0) + 12 * $(field 19)))
line=$(field 12)
ink() { od -An -tx1 -j $((data + 194 * line + 43 * 4)) -N 32 "$fb" | tr -d ' 0\n'; }
xdotool key space
for _ in $(seq 200); do [ -n "$(ink)" ] && break; sleep 0.05; done
[ -n "$(ink)" ] || fail "the picture did not show"
xdotool key F11
wait_size 1280x400
xdotool key Escape
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
wait "$app_pid"
code=$?
app_pid=
[ "$code" -eq 0 ] || fail "exit code $code: $(cat "$work/out")"
echo "the picture got its room after fullscreen"
