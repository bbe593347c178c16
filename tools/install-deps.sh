#!/usr/bin/env bash
# Installs the Debian 12 packages the viewer builds and tests with, if missing.
set -euo pipefail
packages=(cmake g++ clang clang-tidy libclang-rt-dev ninja-build pkg-config libgtest-dev libsdl2-dev libxmp-dev libpng-dev libvterm-dev libarchive-dev zlib1g-dev console-data tmux xvfb xdotool)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
