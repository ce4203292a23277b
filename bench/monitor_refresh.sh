#!/usr/bin/env bash
# bench/monitor_refresh.sh [RUNS]: what showing the screen costs a drawing
# program. Times multivue on a 1024 x 768 picture in the 1024 x 768 modes
# of 256 colours (rows copied whole) and of 16 colours (pixel by pixel), no
# tones (-b), with the window monitor on a private Xvfb
# against the same run with PIXKIT_MONITOR=none, medians of RUNS runs:
#   - a whole run: start, read the file, draw once, leave;
#   - the drawing alone: 2000 redraws more ('r' keys) in one run, less the
#     whole run, per drawing.
# Prints the figures and the ratios window / none (goal: at most 1.5).
# Builds what it needs in build/bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
runs=${1:-7}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXKIT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target multivue pixkit-testpictures >/dev/null
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tools/testpictures/pixkit-testpictures" photo-1024x768 "$work/photo.gif"
# The same picture in 16 colours for the 16-colour mode.
/usr/bin/python3 -c 'import sys; from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB").quantize(16); im.putpalette(im.getpalette()[:48])
im.save(sys.argv[2])' "$work/photo.gif" "$work/photo16.gif"

exec 3>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 2>/dev/null &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/displayfd")"

redraws=2000
many_keys=$(for _ in $(seq "$redraws"); do printf 'r '; done)esc

# Seconds of one run with monitor $1 and the key script $2 (default esc)
# in mode $mode.
one_run() {
  local start end
  start=$(date +%s.%N)
  env DISPLAY="$display" WAYLAND_DISPLAY= PIXKIT_MONITOR="$1" PIXKIT_DISPLAY="$work/display-$1" \
    PIXKIT_KEYS="${2:-esc}" SDL_AUDIODRIVER=dummy \
    "$build/multivue/multivue" -q -b -u "$mode" "$picture" </dev/null >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for mode in SVGA256.4 SVGA16.1; do
picture="$work/photo.gif"
[ "$mode" = SVGA16.1 ] && picture="$work/photo16.gif"
one_run none >/dev/null; one_run window >/dev/null # warm the caches
none=$(for _ in $(seq "$runs"); do one_run none; done | median)
window=$(for _ in $(seq "$runs"); do one_run window; done | median)
none_many=$(for _ in $(seq "$runs"); do one_run none "$many_keys"; done | median)
window_many=$(for _ in $(seq "$runs"); do one_run window "$many_keys"; done | median)
none_drawing=$(echo "($none_many - $none) / $redraws * 1000" | bc -l)
window_drawing=$(echo "($window_many - $window) / $redraws * 1000" | bc -l)
printf 'multivue 1024x768 -u %-9s medians of %d runs   none     window (Xvfb)  window/none\n' "$mode" "$runs"
printf '  whole run (start, read, draw, leave)  %8.1f ms %8.1f ms %10.2f\n' \
  "$(echo "$none * 1000" | bc -l)" "$(echo "$window * 1000" | bc -l)" "$(echo "$window / $none" | bc -l)"
printf '  one drawing (of %d redraws)          %8.2f ms %8.2f ms %10.2f\n' \
  "$redraws" "$none_drawing" "$window_drawing" "$(echo "$window_drawing / $none_drawing" | bc -l)"
done
echo "(goal: window/none <= 1.5)"
