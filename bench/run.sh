#!/usr/bin/env bash
# bench/run.sh: builds the benchmarks (in build/bench, with the library
# built as it ships), gathers the input pictures, runs every suite and
# prints each figure and the ratios against the peers measured in the same
# run.
#
#   bench/run.sh [SUITE...]     every suite, or only the ones named
#
# A suite is a function suite_<name> below, listed in `suites`; each runs
# its benchmark program and its peers and hands the figures to report.py.
#
# The inputs: the generated pictures of make_inputs.py (photographs of 1 to
# 4 megapixels, dithers, drawings, small web pictures, animations) and, where
# the public corpus lies beside the checkout (../shared/corpus), its real
# pictures and animations.
#
# Every program runs pinned to one core (PIXKIT_BENCH_CPU, default the last
# one); pixkit's figure is the median of PIXKIT_BENCH_REPETITIONS runs
# (default 3), each peer's the best of five rounds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/bench"
build="$root/build/bench"
inputs="$build/inputs"
corpus="$root/../shared/corpus/wuffs"
python=/usr/bin/python3
min_time=${PIXKIT_BENCH_MIN_TIME:-0.3}
repetitions=${PIXKIT_BENCH_REPETITIONS:-3}
cpu=${PIXKIT_BENCH_CPU:-$(($(nproc) - 1))}
pinned=(taskset -c "$cpu")

# The build type the project ships with (CMakeLists.txt's default): the
# library's own flags come with its target, nothing is added here.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXKIT_BUILD_TESTS=OFF >/dev/null
targets=()
for source in "$bench"/*_bench.cpp; do targets+=("$(basename "$source" .cpp)"); done
cmake --build "$build" -j 8 --target "${targets[@]}" >/dev/null

if [ ! -f "$inputs/.made" ] || [ "$bench/make_inputs.py" -nt "$inputs/.made" ]; then
  echo "bench: making the input pictures in $inputs" >&2
  rm -rf "$inputs"
  "$python" "$bench/make_inputs.py" "$inputs"
  touch "$inputs/.made"
fi
# The corpus' real pictures and animations (not its hand-made edge cases,
# nor the truncated file), linked in under the inputs' prefix.
rm -f "$inputs"/decode_wuffs_*.gif
if [ -d "$corpus" ]; then
  for file in animated-red-blue bricks-dither bricks-gray bricks-nodither gifplayer-muybridge harvesters hat \
              hibiscus.primitive hibiscus.regular hippopotamus.interlaced hippopotamus.masked-with-muybridge \
              hippopotamus.regular muybridge pjw-thumbnail; do
    [ -f "$corpus/$file.gif" ] && ln -s "$corpus/$file.gif" "$inputs/decode_wuffs_${file//./_}.gif"
  done
else
  echo "bench: no corpus at $corpus; generated pictures only" >&2
fi
"$python" "$bench/input_info.py" "$inputs" decode_ >"$build/inputs.json"

# Runs a benchmark program on the inputs: medians of the repetitions, JSON.
run_bench() {
  PIXKIT_BENCH_INPUTS="$inputs" "${pinned[@]}" "$build/bench/$1" --benchmark_format=json \
    --benchmark_min_time="$min_time" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true >"$build/$1.json"
}

suite_decode() {
  run_bench decode_bench
  "${pinned[@]}" "$python" "$bench/pillow_decode.py" "$inputs" decode_ >"$build/pillow_decode.json"
  "$python" "$bench/report.py" "Decoding" pixkit "$build/decode_bench.json" "$build/inputs.json" \
    Pillow="$build/pillow_decode.json"
}

suite_encode() {
  run_bench encode_bench
  "${pinned[@]}" "$python" "$bench/pillow_encode.py" "$inputs" "$build/pillow_encode_sizes.json" decode_ \
    >"$build/pillow_encode.json"
  "$python" "$bench/report.py" "Encoding" pixkit "$build/encode_bench.json" "$build/inputs.json" \
    Pillow="$build/pillow_encode.json"
  "$python" "$bench/encode_sizes.py" "$build/encode_bench.json" Pillow="$build/pillow_encode_sizes.json"
}

# The virtual PC's drawing paths (putpixel passes, putimage rows, Hercules
# stores) beside plain stores and memcpy, which bound them; PIXKIT_DISPLAY
# points at a scratch display so no real screen is touched.
suite_pc() {
  echo
  echo "Virtual PC drawing (passes/s and rows/s; array, call and memcpy rows are the plain-store bounds)"
  PIXKIT_MONITOR=none PIXKIT_DISPLAY="$build/pc_bench.display" "$build/bench/pc_bench" \
    --benchmark_min_time="$min_time" --benchmark_counters_tabular=true 2>/dev/null
}

suites=(decode encode pc)
# Suite names given as arguments run only those: bench/run.sh encode
if [ "$#" -gt 0 ]; then suites=("$@"); fi
for suite in "${suites[@]}"; do "suite_$suite"; done
