# Sourced by the scripts that run the viewer on a virtual X server: a work
# folder, the X server and the program ended and the folder removed on any
# way out, fail, and start_xvfb.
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

# Starts Xvfb with any further arguments of its own and exports DISPLAY. It
# picks a free display itself and writes the number once it takes clients,
# so runs side by side never share one.
start_xvfb() {
    mkfifo "$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "$@" 3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    local number=
    read -r -t 20 number <"$work/display"
    [ -n "$number" ] || fail "Xvfb did not start"
    export DISPLAY=":$number"
}
