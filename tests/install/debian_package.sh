#!/usr/bin/env bash
# cpack -G DEB: the package's control fields and files, lintian with no
# error, and the binary unpacked from it drawing a PNG from another folder.
set -u
build=$1
gallery=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/out/ansiview_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no package: $(cat "$work/cpack.log")"

info=$(dpkg-deb --info "$deb")
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for package in console-data libsdl2-2.0-0 libpng16-16 libxmp4 libvterm0 zlib1g libstdc++6; do
    grep -qxF "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done
# Nothing the build and tests need but the viewer does not.
grep -Eq -- '-dev$|gtest|tmux|xvfb|xdotool|clang' <<<"$names" && fail "Depends has build or test packages: $depends"

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for path in ./usr/bin/ansiview ./usr/lib/ansiview/ansiview-sdl.so ./usr/share/ansiview/artists.txt \
    ./usr/share/man/man1/ansiview.1.gz ./usr/share/applications/ansiview.desktop \
    ./usr/share/pixmaps/ansiview.png ./usr/share/bash-completion/completions/ansiview \
    ./usr/share/zsh/vendor-completions/_ansiview ./usr/share/fish/vendor_completions.d/ansiview.fish \
    ./usr/share/doc/ansiview/copyright; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done

command -v lintian >/dev/null || fail "lintian is not installed (tools/install-deps.sh --test installs it)"
lintian "$deb" >"$work/lintian.log" 2>&1
grep '^E:' "$work/lintian.log" && fail "lintian found errors"

dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x failed"
mkdir "$work/elsewhere"
cd "$work/elsewhere" || fail "no work folder"
"$work/root/usr/bin/ansiview" --png city.png "$gallery/MQCITY.ANS" || fail "the unpacked binary drew no PNG"
[ -s city.png ] || fail "city.png is empty"
echo "the package holds it all"
