#!/usr/bin/env bash
# Installs what is missing, builds pixkit, writes a sample picture and shows
# it: in multivue on the 256-colour SVGA driver (a window where a display
# server answers, else the terminal). Keys: arrows pan, U/D zoom in and out,
# S information, C inspect, R redraw, Esc leaves. Extra arguments go to
# multivue.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
"$root/tools/build.sh" release >/dev/null
bin="$root/build/release"
# The build writes the test pictures into build/release/testpictures/.
sample="$bin/testpictures/photo-640x480.gif"

if [ -x "$bin/multivue/multivue" ]; then
  exec "$bin/multivue/multivue" -u svga256.2 "$@" "$sample"
else
  exec "$bin/tools/gifinfo/gifinfo" "$sample"
fi
