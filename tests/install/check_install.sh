#!/usr/bin/env bash
# check_install.sh BUILD_DIR SOURCE_DIR [EXTRA_FLAGS]
set -euo pipefail
build=$1 here=$2 extra=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
libdir=$(find "$scratch/prefix" -name pixkit.pc -printf '%h\n' | head -n1)
export PKG_CONFIG_PATH="$libdir"
export LD_LIBRARY_PATH="$(dirname "$libdir")"

# shellcheck disable=SC2046,SC2086
cc -std=c11 -Wall -Wextra -Werror $extra "$here/consumer.c" -o "$scratch/c_consumer" $(pkg-config --cflags --libs pixkit)
# shellcheck disable=SC2046,SC2086
c++ -std=c++20 -Wall -Wextra -Werror $extra "$here/consumer.cpp" -o "$scratch/cxx_consumer" $(pkg-config --cflags --libs pixkit)
"$scratch/c_consumer" "$scratch/out_c.gif"
"$scratch/cxx_consumer"

# A C-only CMake project against each library: the targets bring what a C
# link needs (the static library its C++ run time).
for target in pixkit pixkit_static; do
  consumer="$scratch/cmake-$target"
  mkdir -p "$consumer"
  cat >"$consumer/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(consumer LANGUAGES C)
find_package(pixkit REQUIRED)
add_executable(consumer $here/consumer.c)
target_compile_options(consumer PRIVATE $extra)
target_link_options(consumer PRIVATE $extra)
target_link_libraries(consumer PRIVATE pixkit::$target)
CMAKE
  cmake -S "$consumer" -B "$consumer/build" -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
  cmake --build "$consumer/build" >/dev/null
  "$consumer/build/consumer" "$scratch/out_$target.gif"
done
echo "install: C, C++ and CMake consumers (shared and static) built and ran"
