#!/usr/bin/env bash
# bench/run.sh: builds the benchmarks (release, in build/bench), makes the
# generated input pictures, runs every suite and prints each figure and the
# ratios against the peers measured in the same run.
#
#   bench/run.sh [SUITE...]     every suite, or only the ones named
#
# A suite is a function suite_<name> below, listed in `suites`; each runs
# its benchmark program and its peers and hands the figures to report.py.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/bench"
build="$root/build/bench"
inputs="$build/inputs"
python=/usr/bin/python3
min_time=${PIXKIT_BENCH_MIN_TIME:-0.5}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIXKIT_BUILD_TESTS=OFF >/dev/null
targets=()
for source in "$bench"/*_bench.cpp; do targets+=("$(basename "$source" .cpp)"); done
cmake --build "$build" --target "${targets[@]}" >/dev/null

if [ ! -f "$inputs/.made" ] || [ "$bench/make_inputs.py" -nt "$inputs/.made" ]; then
  echo "bench: making the input pictures in $inputs" >&2
  rm -rf "$inputs"
  "$python" "$bench/make_inputs.py" "$inputs"
  touch "$inputs/.made"
fi

suite_decode() {
  PIXKIT_BENCH_INPUTS="$inputs" "$build/bench/decode_bench" --benchmark_format=json \
    --benchmark_min_time="$min_time" >"$build/decode_bench.json"
  "$python" "$bench/pillow_decode.py" "$inputs" decode_ >"$build/pillow_decode.json"
  "$python" "$bench/report.py" "Decoding" pixkit "$build/decode_bench.json" Pillow="$build/pillow_decode.json"
}

suite_encode() {
  PIXKIT_BENCH_INPUTS="$inputs" "$build/bench/encode_bench" --benchmark_format=json \
    --benchmark_min_time="$min_time" >"$build/encode_bench.json"
  "$python" "$bench/pillow_encode.py" "$inputs" "$build/pillow_encode_sizes.json" decode_ >"$build/pillow_encode.json"
  "$python" "$bench/report.py" "Encoding" pixkit "$build/encode_bench.json" Pillow="$build/pillow_encode.json"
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
