#!/usr/bin/env bash
# check_package.sh BUILD_DIR SOURCE_DIR EXTRA_FLAGS install|unpack
#
# Makes the build's Debian package with cpack, checks what it holds and that
# it declares its run-time dependencies, puts it on the machine, runs a
# program from it, builds the consumers against it and takes it off again.
#
# install: `apt-get install ./pixkit_*.deb` into the system, then purge. Only
# as root, when pixkit is not installed already (a user's own pixkit stays
# untouched), and when apt would install nothing besides pixkit; otherwise,
# and with unpack, the package is unpacked with `dpkg -x` into a scratch
# folder instead. Either way the machine is left as it was found.
set -euo pipefail
build=$1 here=$2 extra=$3 use=$4
# shellcheck source=consumers.sh
. "$here/consumers.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || { echo "package: $tool is missing, skipped"; exit 77; }
done

scratch=$(mktemp -d)
installed=no
cleanup() {
  if [ "$installed" = yes ]; then
    apt-get purge -y -qq -o DPkg::Lock::Timeout=300 pixkit >/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
# apt reads the package as its own unprivileged user.
chmod 755 "$scratch"
cd "$scratch"

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  exit 1
fi
debs=("$scratch"/package/pixkit_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package: no single pixkit_*.deb: ${debs[*]}"
  exit 1
fi
deb=${debs[0]}
failures=0
fail() { echo "package: $*"; failures=$((failures + 1)); }

# What the package holds: the paths, without the leading "./".
mapfile -t paths < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./||' -e '/^$/d')
pcfile=$(printf '%s\n' "${paths[@]}" | grep -m1 '/pkgconfig/pixkit\.pc$' || true)
holds() {
  local path
  for path in "${paths[@]}"; do
    # shellcheck disable=SC2053
    [[ $path == $1 ]] && return 0
  done
  return 1
}
wanted=(
  usr/bin/monovue usr/bin/multivue usr/bin/monosnap usr/bin/pcscreen usr/bin/gifinfo
  usr/include/pixkit/gif.h usr/include/pixkit/getarg.h usr/include/pixkit/qprintf.h
  'usr/lib*/libpixkit.a' 'usr/lib*/libpixkit.so' 'usr/lib*/libpixkit.so.0' 'usr/lib*/libpixkit.so.0.*'
  'usr/lib*/pkgconfig/pixkit.pc' 'usr/lib*/cmake/pixkit/pixkitConfig.cmake'
  'usr/lib*/cmake/pixkit/pixkitConfigVersion.cmake' 'usr/lib*/cmake/pixkit/pixkitTargets.cmake'
  usr/share/pixkit/drivers/SVGA256.bgi usr/share/pixkit/drivers/SVGA16.bgi
  usr/share/man/man1/monovue.1 usr/share/man/man1/multivue.1 usr/share/man/man1/monosnap.1
  usr/share/man/man1/pcscreen.1 usr/share/man/man1/gifinfo.1
)
for path in "${wanted[@]}"; do holds "$path" || fail "does not hold $path"; done
# The programs' internal key reader header, the tests and the benchmarks
# stay out.
for path in '*viewkeys*' '*test*' '*bench*' '*CPack*'; do
  ! holds "$path" || fail "holds $path"
done

depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libchafa libstdc++; do
  [[ $depends == *"$library"* ]] || fail "Depends ($depends) names no $library"
done
if [ -z "$extra" ] && [[ $depends == *libasan* ]]; then fail "an uninstrumented build depends on libasan"; fi

# The system install when it can leave the machine as it was.
on_machine() {
  local state
  state=$(dpkg-query -W -f='${db:Status-Status}' pixkit 2>/dev/null || true)
  [ -n "$state" ] && [ "$state" != not-installed ]
}
why_not_install() {
  [ "$use" = install ] || { echo "this build's package is unpacked only"; return; }
  [ "$(id -u)" -eq 0 ] || { echo "not root"; return; }
  command -v apt-get >/dev/null || { echo "no apt-get"; return; }
  if on_machine; then
    echo "pixkit is on the machine already"
    return
  fi
  local others
  others=$(apt-get install -s -o Debug::NoLocking=1 "$deb" 2>/dev/null | awk '/^Inst / && $2 != "pixkit" {print $2}' | xargs)
  [ -z "$others" ] || echo "apt would also install $others"
}

place_package() {
  local reason
  if [ "$use" = install ]; then
    # One system install at a time on this machine (another build's run of
    # this test may be going on): the lock is taken on dpkg's own folder, so
    # that nothing is created for it.
    exec 9</var/lib/dpkg
    flock -w 600 9 || { echo "package: another run holds the lock"; exit 1; }
  fi
  reason=$(why_not_install)
  if [ -z "$reason" ]; then
    installed=yes
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      -o DPkg::Lock::Timeout=300 "$deb" >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; exit 1; }
    root=""
    echo "package: installed with apt-get"
  else
    dpkg -x "$deb" "$scratch/root"
    root="$scratch/root"
    LD_LIBRARY_PATH="$root/$(dirname "$(dirname "$pcfile")")"
    export LD_LIBRARY_PATH
    echo "package: unpacked with dpkg -x ($reason)"
  fi
}

use_package() {
  local pcdir usage
  pcdir=$root/$(dirname "$pcfile")
  usage=$(PIXKIT_MONITOR=none PIXKIT_DISPLAY="$scratch/display" "$root/usr/bin/monovue" -h 2>&1) ||
    fail "monovue -h ended with $?"
  [[ $usage == *"Usage: Monovue"* ]] || fail "monovue -h printed: $usage"
  build_consumers "$root/usr" "$pcdir" "$scratch" "$here" "$extra"
}

remove_package() {
  apt-get purge -y -qq -o DPkg::Lock::Timeout=300 pixkit >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; exit 1; }
  installed=no
  if on_machine; then fail "pixkit is still installed"; fi
  local path
  for path in "${paths[@]}"; do
    [[ $path == */ ]] && continue
    if [ -e "/$path" ] || [ -L "/$path" ]; then fail "/$path is left after the purge"; fi
  done
}

place_package
use_package
if [ "$installed" = yes ]; then remove_package; fi
[ "$failures" -eq 0 ] || exit 1
echo "package: $(basename "$deb") made, checked, used and taken off"
