#!/usr/bin/env bash
# Started from a desktop (no terminal, a display) the viewer opens its window;
# keys typed into it through XTEST and a click reach the program: M, 1 turns
# the mouse on, Esc asks to leave, a click on [Y]es ends the run with code 0.
set -u
ansiview=$1
gallery=$2
# A sanitized build: the desktop libraries' own leaks are not ours.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# shellcheck source=xvfb.sh
source "$(dirname "$0")/xvfb.sh"

# The screen is a file too (-fbdir), which tells when the program has drawn.
mkdir "$work/fb"
start_xvfb -fbdir "$work/fb"

cp "$gallery/kq-zr495.cfg" "$work/"
(cd "$work" && unset ANSIVIEW_HOST && SDL_AUDIODRIVER=dummy exec "$ansiview" </dev/null >"$work/out" 2>&1) &
app_pid=$!
wid=$(timeout 10 xdotool search --sync --name '^ansiview$' | head -1)
[ -n "$wid" ] || fail "no window: $(cat "$work/out")"
xdotool windowfocus --sync "$wid"

# The colour of one pixel of the window, where [Y]es will be: column 26,
# row 10 of the 720 x 400 picture at scale 1. The screen file is XWD: a
# header, a colour map of 12-byte entries, then rows of 32-bit pixels.
fb="$work/fb/Xvfb_screen0"
field() { od -An -tu4 --endian=big -j $((4 * $1)) -N 4 "$fb" | tr -d ' '; }
data=$(($(field 0) + 12 * $(field 19)))
line=$(field 12)
eval "$(xdotool getwindowgeometry --shell "$wid")"
spot() { od -An -tx1 -j $((data + (Y + 152) * line + (X + 229) * 4)) -N 3 "$fb" | tr -d ' \n'; }
# Waits (up to 10 s) until the spot is (is) or is not (not) that colour.
wait_spot() {
    for _ in $(seq 200); do
        [ "$1" = is ] && [ "$(spot)" = "$2" ] && return 0
        [ "$1" = not ] && [ "$(spot)" != "$2" ] && return 0
        sleep 0.05
    done
    return 1
}
# Each key once the program has drawn what the one before it led to: the
# menu, the mouse dialog over it, the menu again after the driver's message,
# then the Exit dialog.
wait_spot not 000000 || fail "the menu was not drawn"
menu=$(spot)
xdotool key m
wait_spot not "$menu" || fail "no mouse dialog"
xdotool key 1
wait_spot is "$menu" || fail "the menu did not come back"
xdotool key Escape
wait_spot not "$menu" || fail "no Exit dialog"
# The dialog takes a click where it has seen the pointer at a look of its
# own before the press, and nothing on the screen tells that it has looked:
# the one wait left by time.
xdotool mousemove --window "$wid" 229 152
sleep 0.3
xdotool click 1
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end on the click"
wait "$app_pid"
code=$?
app_pid=
[ "$code" -eq 0 ] || fail "exit code $code: $(cat "$work/out")"
echo "keys and a click reached the program"
