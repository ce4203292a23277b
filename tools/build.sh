#!/usr/bin/env bash
# tools/build.sh KIND [TARGET...]: configures and builds one of pixkit's
# builds in build/KIND, all of it or only the targets named. KIND is release
# (warnings as errors), asan (AddressSanitizer and UndefinedBehaviorSanitizer),
# library (the GIF library alone, as release) or fuzz (clang with libFuzzer
# targets).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
targets=("${@:2}")
dir="$root/build/$kind"
common=(-G Ninja -DPIXKIT_WERROR=ON)
case "$kind" in
  release) cmake -S "$root" -B "$dir" "${common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null ;;
  library) cmake -S "$root" -B "$dir" "${common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXKIT_LIBRARY_ONLY=ON \
             -DPIXKIT_BUILD_BENCH=OFF >/dev/null ;;
  asan)    cmake -S "$root" -B "$dir" "${common[@]}" -DCMAKE_BUILD_TYPE=Debug -DPIXKIT_SANITIZE=ON -DPIXKIT_BUILD_BENCH=OFF >/dev/null ;;
  fuzz)    CC=clang CXX=clang++ cmake -S "$root" -B "$dir" "${common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
             -DPIXKIT_SANITIZE=ON -DPIXKIT_BUILD_FUZZ=ON -DPIXKIT_BUILD_TESTS=OFF -DPIXKIT_BUILD_BENCH=OFF >/dev/null ;;
  *) echo "build.sh: unknown build '$kind' (release, asan, library, fuzz)" >&2; exit 2 ;;
esac
cmake --build "$dir" -j "$(nproc)" ${targets[@]:+--target "${targets[@]}"}
