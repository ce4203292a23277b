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
# one). A suite runs pixkit's benchmark and Pillow's in turn
# PIXKIT_BENCH_ROUNDS times (default 3); each figure is the file's median
# over the rounds, each ratio the median of the rounds' ratios. Within a
# round Pillow's figure is the best of five timings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/bench"
build="$root/build/bench"
inputs="$build/inputs"
corpus="$root/../shared/corpus/wuffs"
python=/usr/bin/python3
min_time=${PIXKIT_BENCH_MIN_TIME:-0.3}
rounds=${PIXKIT_BENCH_ROUNDS:-3}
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

# Runs a suite's benchmark program and then its Pillow script, `rounds`
# times in turn, so that pixkit and its peers are measured close together
# and a slow spell of the shared machine falls on both; the report takes
# each file's median over the rounds. Leaves the lists of figure files in
# `benches` and `peers`.
run_rounds() { # PROGRAM SCRIPT [SCRIPT_ARGS...]
  local program=$1 script=$2 round
  shift 2
  benches="" peers=""
  for round in $(seq "$rounds"); do
    PIXKIT_BENCH_INPUTS="$inputs" "${pinned[@]}" "$build/bench/$program" --benchmark_format=json \
      --benchmark_min_time="$min_time" >"$build/$program.$round.json"
    "${pinned[@]}" "$python" "$bench/$script.py" "$inputs" "$@" >"$build/$script.$round.json"
    benches+="${benches:+,}$build/$program.$round.json"
    peers+="${peers:+,}$build/$script.$round.json"
  done
}

suite_decode() {
  run_rounds decode_bench pillow_decode decode_
  "$python" "$bench/report.py" "Decoding" pixkit "$build/inputs.json" "$benches" Pillow="$peers"
}

suite_encode() {
  run_rounds encode_bench pillow_encode "$build/pillow_encode_sizes.json" decode_
  "$python" "$bench/report.py" "Encoding" pixkit "$build/inputs.json" "$benches" Pillow="$peers"
  "$python" "$bench/encode_sizes.py" "$build/encode_bench.1.json" Pillow="$build/pillow_encode_sizes.json"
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
