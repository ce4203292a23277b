#!/usr/bin/env bash
# check_install.sh BUILD_DIR SOURCE_DIR [EXTRA_FLAGS]: installs the build
# into a scratch prefix and builds the consumers against it.
set -euo pipefail
build=$1 here=$2 extra=${3:-}
# shellcheck source=consumers.sh
. "$here/consumers.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
pcdir=$(find "$scratch/prefix" -name pixkit.pc -printf '%h\n' | head -n1)
LD_LIBRARY_PATH=$(dirname "$pcdir")
export LD_LIBRARY_PATH
build_consumers "$scratch/prefix" "$pcdir" "$scratch" "$here" "$extra"
echo "install: C, C++ and CMake consumers (shared and static) built and ran"
