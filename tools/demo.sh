#!/usr/bin/env bash
# Installs what is missing, builds multivue and the test-picture writer (only
# these, in build/release), writes a sample picture and shows it: in multivue
# on the 256-colour SVGA driver, in a window where a display server answers,
# else in the terminal. Keys: arrows pan, U/D zoom in and out, S information,
# C inspect, R redraw, Esc leaves. Extra arguments go to multivue.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
bin="$root/build/release"

echo "demo: building multivue and the test-picture writer in build/release" >&2
"$root/tools/build.sh" release multivue pixkit-testpictures

sample="$bin/demo/photo-640x480.gif"
writer="$bin/tools/testpictures/pixkit-testpictures"
if [ ! -f "$sample" ] || [ "$writer" -nt "$sample" ]; then
  mkdir -p "$(dirname "$sample")"
  "$writer" photo-640x480 "$sample"
fi

# Where the picture will appear: the virtual PC's own choice (PIXKIT_MONITOR,
# by default a window, else the terminal), told before it is made.
monitor() {
  local terminal="this terminal, in kitty or sixel pixels where it has them, else in coloured blocks"
  case "${PIXKIT_MONITOR:-auto}" in
    window) echo "a window (PIXKIT_MONITOR=window)" ;;
    terminal) echo "$terminal (PIXKIT_MONITOR=terminal)" ;;
    none) echo "no monitor (PIXKIT_MONITOR=none): the picture is drawn but not shown" ;;
    *)
      if [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${DISPLAY:-}" ]; then
        echo "a window on display ${WAYLAND_DISPLAY:-${DISPLAY:-}} (or, if it does not answer, $terminal)"
      elif (: </dev/tty) 2>/dev/null; then
        echo "$terminal (no display server: DISPLAY and WAYLAND_DISPLAY are not set)"
      else
        echo "no monitor: there is neither a display server nor a terminal"
      fi ;;
  esac
}
echo "demo: showing $sample in multivue -u svga256.2 on $(monitor)" >&2
exec "$bin/multivue/multivue" -u svga256.2 "$@" "$sample"
