#!/usr/bin/env bash
# Started from a desktop (no terminal, a display) the viewer opens its window;
# keys typed into it through XTEST and a click reach the program: M, 1 turns
# the mouse on, Esc asks to leave, a click on [Y]es ends the run with code 0.
set -u
ansiview=$1
gallery=$2
# A sanitized build: the desktop libraries' own leaks are not ours.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Xvfb picks a free display itself and writes its number once it takes
# clients: two of these tests at once cannot take the same one.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
number=
read -r -t 20 number <"$work/display"
[ -n "$number" ] || fail "Xvfb did not start"
export DISPLAY=":$number"

cp "$gallery/kq-zr495.cfg" "$work/"
(cd "$work" && unset ANSIVIEW_HOST && SDL_AUDIODRIVER=dummy exec "$ansiview" </dev/null >"$work/out" 2>&1) &
app_pid=$!
wid=$(timeout 10 xdotool search --sync --name '^ansiview$' | head -1)
[ -n "$wid" ] || fail "no window: $(cat "$work/out")"
xdotool windowfocus --sync "$wid"
sleep 0.5
xdotool key m; sleep 0.5
xdotool key 1; sleep 1.5
xdotool key Escape; sleep 0.8
# [Y]es: column 26, row 10 of the 720 x 400 picture at scale 1.
xdotool mousemove --window "$wid" 229 152; sleep 0.3
xdotool click 1
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end on the click"
wait "$app_pid"
code=$?
app_pid=
[ "$code" -eq 0 ] || fail "exit code $code: $(cat "$work/out")"
echo "keys and a click reached the program"
