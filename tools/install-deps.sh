#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing: those the viewer builds
# and runs with, and with --test also those its tests and CI use.
set -euo pipefail
packages=(cmake g++ ninja-build pkg-config libsdl2-dev libxmp-dev libpng-dev libvterm-dev
          libarchive-dev zlib1g-dev console-data dpkg-dev)
if [ "${1:-}" = "--test" ]; then
  # xfonts-base: the fonts of an error box under Xvfb; x11-utils: xwininfo finds it.
  # man-db and groff-base: the man page is read and checked as man reads it.
  # openbox: a window manager, whose frame and fullscreen the window is tried under.
  packages+=(clang clang-tidy libclang-rt-dev libgtest-dev tmux xvfb xdotool x11-utils xfonts-base lintian
             man-db groff-base openbox)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: not root and no sudo; as root run: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
