#!/usr/bin/env bash
# Installs what pixkit needs to build, test and run, from Debian's packages.
# Installs only what is missing; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev           # the fuzzing build
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 python3-pil libstb-dev     # test and benchmark peers
  libsdl2-dev libchafa-dev           # the window and terminal monitors
  xvfb xauth xfonts-base             # a display server for the window tests
  xdotool imagemagick tmux libx11-dev # keys, screenshots, closing and a terminal for the monitor tests
  dpkg-dev file lintian              # the Debian packages (cpack -G DEB finds their dependencies, lintian checks them)
  strace                             # counting the viewers' writes to the error stream
)

# One query for all: the packages installed, then those missing.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | awk '/ install ok installed$/ {print $1}' || true)
missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
