#!/usr/bin/env bash
# bench/run.sh: builds the benchmarks (in build/bench, with the library
# built as it ships), gathers the input pictures, runs every suite and
# prints each figure and the ratios against the peers measured in the same
# run.
#
#   bench/run.sh [SUITE...]     every suite, or only the ones named
#
# A suite is a function suite_<name> below, listed in `suites`.
#
# The inputs: the generated pictures of make_inputs.py (photographs of 1 to
# 4 megapixels, dithers, drawings, small web pictures, animations; its
# header lists them) and, where the public corpus lies beside the checkout
# (../shared/corpus), its real pictures and animations.
#
# decode and encode time pixkit and its peers in one process (compare.py):
# pixkit, Wuffs (built from ../shared/peers/wuffs when it is there), stb_image
# and Pillow, interleaved in short batches, every decoder reading the same
# file from tmpfs. The process runs pinned to one core (PIXKIT_BENCH_CPU,
# default the last one; a list such as 6,7 for taskset -c pins it to those)
# with glibc's malloc tuned alike for every decoder: without it, a screen
# or a file larger than the default mmap threshold is mapped and unmapped
# (its pages faulted in anew) on every decode, which halves stb_image's
# speed on large pictures and takes up to a sixth of Wuffs'.
# compare.py's header tells the knobs of its batches and rounds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/bench"
build="$root/build/bench"
inputs="$build/inputs"
# ../shared beside the checkout; in a git worktree, the one beside the main
# checkout.
shared="$root/../shared"
if [ ! -d "$shared" ] && common=$(git -C "$root" rev-parse --git-common-dir 2>/dev/null); then
  shared="$(cd "$root" && cd "$common/../.." && pwd)/shared"
fi
corpus="$shared/corpus/wuffs"
python=/usr/bin/python3
min_time=${PIXKIT_BENCH_MIN_TIME:-0.3}
cpu=${PIXKIT_BENCH_CPU:-$(($(nproc) - 1))}
pinned=(taskset -c "$cpu")
tuned=(env GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=1073741824)

# The build type the project ships with (CMakeLists.txt's default): the
# library's own flags come with its target, nothing is added here.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXKIT_BUILD_TESTS=OFF \
  -DPIXKIT_WUFFS_DIR="$shared/peers/wuffs" >/dev/null
cmake --build "$build" -j 8 --target bench_codecs pc_bench >/dev/null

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

# Times one suite in one process and prints its tables.
compare() { # SUITE TITLE
  "${tuned[@]}" "${pinned[@]}" "$python" "$bench/compare.py" "$1" "$build/bench/libbench_codecs.so" "$inputs" "$build/$1.json"
  "$python" "$bench/report.py" "$2" "$build/$1.json" "$build/inputs.json"
}

suite_decode() { compare decode "Decoding"; }
suite_encode() { compare encode "Encoding"; }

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
