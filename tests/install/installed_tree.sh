#!/usr/bin/env bash
# cmake --install into a prefix of its own; then, from a folder that holds
# nothing of the build, the installed binary: its version, a picture drawn
# with the installed artist table, a PNG, the window under a virtual X
# server, and the man page found by man -M.
set -u
build=$1
gallery=$2
# shellcheck source=../window/xvfb.sh
source "$(dirname "$0")/../window/xvfb.sh"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install: $(cat "$work/install.log")"
mkdir "$work/elsewhere"
cp "$gallery/VXDUSK.ANS" "$work/elsewhere/"
cd "$work/elsewhere" || fail "no work folder"
bin=$prefix/bin/ansiview
export LSAN_OPTIONS="suppressions=$(dirname "$0")/../window/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

version=$("$bin" --version) || fail "--version failed"
[[ $version == "ansiview "[0-9]* ]] || fail "--version printed \"$version\""

# The artist of VX comes from the table installed in PREFIX/share/ansiview.
screen=$(ANSIVIEW_HOST=headless ANSIVIEW_HEADLESS_MS=500 "$bin" --info VXDUSK.ANS)
grep -q "Artist:Vortex Mara" <<<"$screen" || fail "no artist from the installed table: $screen"

"$bin" --png dusk.png VXDUSK.ANS || fail "--png failed"
[ "$(head -c 8 dusk.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "dusk.png is no PNG"

# The window: the module comes from PREFIX/lib/ansiview, not from beside the binary.
[ -e "$prefix/bin/ansiview-sdl.so" ] && fail "the module was installed beside the binary"
start_xvfb
ANSIVIEW_HOST=window SDL_AUDIODRIVER=dummy "$bin" VXDUSK.ANS </dev/null >"$work/window.out" 2>&1 &
app_pid=$!
wid=$(timeout 10 xdotool search --sync --name '^ansiview$' | head -1)
[ -n "$wid" ] || fail "no window: $(cat "$work/window.out")"
kill "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=

page=$(MANPATH= man -M "$prefix/share/man" ansiview 2>&1) || fail "man -M: $page"
grep -q "full-screen ANSI art viewer" <<<"$page" || fail "man -M found no page: $page"
echo "the installed tree runs"
