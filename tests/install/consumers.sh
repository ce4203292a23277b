# shellcheck shell=bash
# Sourced by the install tests.
# build_consumers PREFIX PCDIR SCRATCH HERE EXTRA_FLAGS: builds and runs,
# against the pixkit installed under PREFIX (its pixkit.pc in PCDIR), a C and
# a C++ program through pkg-config and a C-only CMake project against each
# library: the targets bring what a C link needs (the static library its
# C++ run time). Programs of the shared library find it through the
# caller's LD_LIBRARY_PATH or the system's loader.
build_consumers() {
  local prefix=$1 pcdir=$2 scratch=$3 here=$4 extra=$5
  # shellcheck disable=SC2046,SC2086
  cc -std=c11 -Wall -Wextra -Werror $extra "$here/consumer.c" -o "$scratch/c_consumer" \
    $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs pixkit)
  # shellcheck disable=SC2046,SC2086
  c++ -std=c++20 -Wall -Wextra -Werror $extra "$here/consumer.cpp" -o "$scratch/cxx_consumer" \
    $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs pixkit)
  "$scratch/c_consumer" "$scratch/out_c.gif"
  "$scratch/cxx_consumer"

  local target consumer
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
    cmake -S "$consumer" -B "$consumer/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$consumer/build" >/dev/null
    "$consumer/build/consumer" "$scratch/out_$target.gif"
  done
}
