#!/usr/bin/env bash
# A start from a desktop, where nobody reads stderr: SDL's own lines stay out
# of it unless ANSIVIEW_DEBUG_SDL asks for them; with no controlling terminal
# an error stays on screen in a message box until it is closed; and the
# desktop entry's command starts on defaults in a folder with no
# configuration file.
set -u
ansiview=$1
entry=$2
# shellcheck source=../window/xvfb.sh
source "$(dirname "$0")/../window/xvfb.sh"
export LSAN_OPTIONS="suppressions=$(dirname "$0")/../window/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
cd "$work" || fail "no work folder"
echo "picture" >a.ans

# libwayland says XDG_RUNTIME_DIR is invalid before SDL gives up on Wayland.
no_wayland() {
    env -u XDG_RUNTIME_DIR -u DISPLAY SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=none \
        ANSIVIEW_HOST=window "$@" "$ansiview" a.ans </dev/null 2>&1 >/dev/null
}
quiet=$(no_wayland)
[ "$(wc -l <<<"$quiet")" -eq 1 ] && [[ $quiet == "ansiview: cannot open a window"* ]] ||
    fail "stderr was not our one line: $quiet"
loud=$(no_wayland env ANSIVIEW_DEBUG_SDL=1)
[ "$(wc -l <<<"$loud")" -gt 1 ] || fail "ANSIVIEW_DEBUG_SDL=1 let nothing of SDL through: $loud"

# The entry's command on the headless host: the title screen on defaults.
command=$(sed -n 's/^Exec=//p' "$entry")
[ -n "$command" ] || fail "the entry has no Exec line"
read -r -a words <<<"$command"
[ "${words[0]}" = ansiview ] || fail "the entry runs ${words[0]}"
screen=$(HOME=$work XDG_CONFIG_HOME=$work/none ANSIVIEW_HOST=headless ANSIVIEW_HEADLESS_MS=500 \
    "$ansiview" "${words[@]:1}" </dev/null 2>&1)
grep -q "Change Directory" <<<"$screen" || fail "the entry's command shows no title screen: $screen"

start_xvfb

# No configuration file and no arguments: the program ends at once with code
# 1 (it printed its error before any screen), and the box with that error
# keeps the process until it is closed.
mkdir empty
(cd empty && unset ANSIVIEW_HOST && SDL_AUDIODRIVER=dummy exec setsid -w "$ansiview" </dev/null >/dev/null 2>&1) &
app_pid=$!
box=
for _ in $(seq 300); do
    box=$(xwininfo -root -tree 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "ansiview": \(\)' | head -1)
    [ -n "$box" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$box" ] || fail "no box appeared"
kill -0 "$app_pid" 2>/dev/null || fail "the process ended before the box was closed"
echo "a desktop start shows what went wrong"
