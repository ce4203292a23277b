#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the release
# build, the sanitizer build, the library built alone, and each fuzz target
# for a bounded time (PIXKIT_FUZZ_SECONDS, default 60).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
jobs=$(nproc)

for kind in release asan library; do
  echo "== $kind build" >&2
  "$root/tools/build.sh" "$kind"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build/$kind" --output-on-failure -j "$jobs" --timeout 600
done

echo "== fuzz targets" >&2
"$root/tools/build.sh" fuzz
"$root/tools/fuzz.sh" "${PIXKIT_FUZZ_SECONDS:-60}"
