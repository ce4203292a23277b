#!/usr/bin/env bash
# check_package.sh BUILD_DIR SOURCE_DIR EXTRA_FLAGS install|unpack toolkit|library
#
# Makes the build's Debian packages with cpack (libpixkit0, libpixkit-dev
# and, for the whole toolkit, pixkit), checks what each holds and declares,
# runs lintian on them (install only: the release build), puts them on the
# machine, runs a program from them, builds the consumers against them and
# takes them off again.
#
# The library's packages must not bring the virtual PC's libraries: their
# declared dependencies, and everything those depend on in turn, name no
# SDL2, libchafa, GLib or X11 package.
#
# install: `apt-get install ./libpixkit-dev_*.deb ./libpixkit0_*.deb` into
# the system, the consumers built against it, then pixkit added and
# everything purged. Only as root, when none of the packages is installed
# already (a user's own pixkit stays untouched), and when apt would install
# nothing besides them; otherwise, and with unpack, the packages are unpacked
# with `dpkg -x` into a scratch folder instead. Either way the machine is
# left as it was found.
set -euo pipefail
build=$1 here=$2 extra=$3 use=$4 parts=$5
# shellcheck source=consumers.sh
. "$here/consumers.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || { echo "package: $tool is missing, skipped"; exit 77; }
done

scratch=$(mktemp -d)
installed=()
purge() {
  [ ${#installed[@]} -eq 0 ] && return 0
  apt-get purge -y -qq -o DPkg::Lock::Timeout=300 "${installed[@]}" >"$scratch/apt.log" 2>&1
}
cleanup() {
  purge || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
# apt reads the packages as its own unprivileged user.
chmod 755 "$scratch"
cd "$scratch"

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  exit 1
fi
failures=0
fail() { echo "package: $*"; failures=$((failures + 1)); }

library_packages=(libpixkit0 libpixkit-dev)
packages=("${library_packages[@]}")
[ "$parts" = toolkit ] && packages+=(pixkit)
declare -A deb
for name in "${packages[@]}"; do
  deb[$name]=$(find "$scratch/package" -maxdepth 1 -name "${name}_*.deb")
  [ -f "${deb[$name]}" ] || { echo "package: no ${name}_*.deb"; ls "$scratch/package"; exit 1; }
done
made=$(find "$scratch/package" -maxdepth 1 -name '*.deb' | wc -l)
[ "$made" -eq ${#packages[@]} ] || fail "$made packages made, not ${#packages[@]}: $(ls "$scratch/package")"

# What each package holds: the paths, without the leading "./"; and what
# each must hold, as patterns.
declare -A paths
for name in "${packages[@]}"; do
  paths[$name]=$(dpkg-deb --fsys-tarfile "${deb[$name]}" | tar -t | sed -e 's|^\./||' -e '/^$/d' -e '/\/$/d')
done
docs() { echo "usr/share/doc/$1/copyright usr/share/doc/$1/changelog.gz"; }
declare -A wanted=(
  [libpixkit0]="usr/lib/*-*/libpixkit.so.0 usr/lib/*-*/libpixkit.so.0.* $(docs libpixkit0)
    usr/share/lintian/overrides/libpixkit0"
  [libpixkit-dev]="usr/include/pixkit/gif.h usr/include/pixkit/getarg.h usr/include/pixkit/qprintf.h
    usr/include/pixkit/export.h usr/lib/*-*/libpixkit.a usr/lib/*-*/libpixkit.so
    usr/lib/*-*/pkgconfig/pixkit.pc usr/lib/*-*/cmake/pixkit/pixkitConfig.cmake
    usr/lib/*-*/cmake/pixkit/pixkitConfigVersion.cmake usr/lib/*-*/cmake/pixkit/pixkitTargets.cmake
    usr/share/man/man3/pixkit_read.3.gz usr/share/man/man3/pixkit_write.3.gz
    usr/share/man/man3/pixkit_errors.3.gz usr/share/man/man3/pixkit_progress.3.gz
    usr/share/man/man3/pixkit_getarg.3.gz usr/share/man/man3/DGifGetLine.3.gz
    usr/share/doc/libpixkit-dev/api.md $(docs libpixkit-dev)"
  [pixkit]="usr/bin/monovue usr/bin/multivue usr/bin/monosnap usr/bin/pcscreen usr/bin/gifinfo
    usr/share/pixkit/drivers/SVGA256.bgi usr/share/pixkit/drivers/SVGA16.bgi
    usr/share/man/man1/monovue.1.gz usr/share/man/man1/multivue.1.gz usr/share/man/man1/monosnap.1.gz
    usr/share/man/man1/pcscreen.1.gz usr/share/man/man1/gifinfo.1.gz usr/share/man/man7/pixkit.7.gz
    usr/share/doc/pixkit/pc-README.md usr/share/doc/pixkit/monitors.md $(docs pixkit)
    usr/share/lintian/overrides/pixkit"
)
declare -A folders=(
  [libpixkit-dev]="usr/include/pixkit/* usr/lib/*-*/cmake/pixkit/* usr/share/man/man3/*"
  [pixkit]="usr/share/pixkit/* usr/share/man/man1/* usr/share/man/man7/*"
)
holds() {
  local name=$1 pattern=$2 path
  while read -r path; do
    # shellcheck disable=SC2053
    [[ $path == $pattern ]] && return 0
  done <<<"${paths[$name]}"
  return 1
}
for name in "${packages[@]}"; do
  for pattern in ${wanted[$name]}; do
    holds "$name" "$pattern" || fail "$name does not hold $pattern"
  done
  # Nothing beyond its own: every path matches one of its patterns, or lies
  # in one of its own folders.
  while read -r path; do
    own=no
    for pattern in ${wanted[$name]} ${folders[$name]:-} "usr/share/doc/$name/*"; do
      # shellcheck disable=SC2053
      [[ $path == $pattern ]] && { own=yes; break; }
    done
    [ $own = yes ] || fail "$name holds $path"
  done <<<"${paths[$name]}"
done
for name in "${packages[@]}"; do
  for pattern in '*viewkeys*' '*test*' '*bench*' '*CPack*' 'usr/lib/libpixkit*'; do
    ! holds "$name" "$pattern" || fail "$name holds $pattern"
  done
done

# The declared dependencies.
declare -A depends
for name in "${packages[@]}"; do depends[$name]=$(dpkg-deb -f "${deb[$name]}" Depends); done
version=$(dpkg-deb -f "${deb[libpixkit0]}" Version)
[[ ${depends[libpixkit0]} == *libstdc++* ]] || fail "libpixkit0's Depends (${depends[libpixkit0]}) names no libstdc++"
[[ ${depends[libpixkit-dev]} == *"libpixkit0 (= $version)"* ]] ||
  fail "libpixkit-dev's Depends (${depends[libpixkit-dev]}) names no libpixkit0 (= $version)"
if [ "$parts" = toolkit ]; then
  for library in "libpixkit0 (= $version)" libsdl2 libchafa libx11 libstdc++; do
    [[ ${depends[pixkit]} == *"$library"* ]] || fail "pixkit's Depends (${depends[pixkit]}) names no $library"
  done
fi
for name in "${packages[@]}"; do
  if [ -z "$extra" ] && [[ ${depends[$name]} == *libasan* ]]; then fail "an uninstrumented build's $name depends on libasan"; fi
done
control=$(dpkg-deb --ctrl-tarfile "${deb[libpixkit0]}" | tar -t)
for file in shlibs symbols triggers; do
  grep -qx "./$file" <<<"$control" || fail "libpixkit0 has no $file control file"
done
for file in postinst postrm; do
  ! grep -qx "./$file" <<<"$control" || fail "libpixkit0 has a $file (the ldconfig trigger does its work)"
done
# What the library's packages can bring with them: the closure of their
# dependencies on packages of the archive, as apt knows it.
if command -v apt-cache >/dev/null; then
  first=$(printf '%s\n' "${depends[libpixkit0]}, ${depends[libpixkit-dev]}" | sed -E 's/[,|]/\n/g' |
    sed -E 's/\(.*\)//; s/:any//; s/ //g' | grep -v -E '^$|^libpixkit' | sort -u)
  # shellcheck disable=SC2086
  closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $first 2>/dev/null | grep -v '^ ' | sort -u || true)
  [ -n "$closure" ] || fail "apt-cache knows none of $first"
  pc_packages=$(grep -E 'sdl|chafa|glib|x11|xcb|xorg|wayland' <<<"$closure" || true)
  [ -z "$pc_packages" ] || fail "the library's packages bring $(xargs <<<"$pc_packages")"
fi

# lintian on all: no error and no warning, and no information either but
# those overridden with their reasons.
if [ "$use" = install ]; then
  command -v lintian >/dev/null || { echo "package: lintian is missing (tools/setup.sh installs it)"; exit 1; }
  debs=()
  for name in "${packages[@]}"; do debs+=("${deb[$name]}"); done
  if ! lintian -I -E --pedantic --fail-on error,warning,info,pedantic "${debs[@]}" >"$scratch/lintian.log" 2>&1 ||
      grep -q -E '^[EWIPX]:' "$scratch/lintian.log"; then
    fail "lintian:"
    cat "$scratch/lintian.log"
  fi
fi

# The system install when it can leave the machine as it was.
on_machine() {
  local state
  state=$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || true)
  [ -n "$state" ] && [ "$state" != not-installed ]
}
# would_install DEB...: the other packages apt would install with them.
would_install() {
  apt-get install -s -o Debug::NoLocking=1 "$@" 2>/dev/null | awk '/^Inst / {print $2}' |
    grep -v -x -F "$(printf '%s\n' "${packages[@]}")" | xargs || true
}
why_not_install() {
  [ "$use" = install ] || { echo "this build's packages are unpacked only"; return; }
  [ "$(id -u)" -eq 0 ] || { echo "not root"; return; }
  command -v apt-get >/dev/null || { echo "no apt-get"; return; }
  local name others
  for name in "${packages[@]}"; do
    if on_machine "$name"; then
      echo "$name is on the machine already"
      return
    fi
  done
  others=$(would_install "${deb[@]}")
  [ -z "$others" ] || echo "apt would also install $others"
}
apt_install() {
  local name
  for name in "$@"; do installed+=("$name"); done
  local files=()
  for name in "$@"; do files+=("${deb[$name]}"); done
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "${files[@]}" >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; exit 1; }
  for name in "$@"; do on_machine "$name" || fail "$name is not installed"; done
}

# The packaged programs run, and look for drivers in installed places only:
# never in this build or its sources.
run_program() {
  local usage message source
  usage=$(PIXKIT_MONITOR=none PIXKIT_DISPLAY="$scratch/display" "$root/usr/bin/monovue" -h 2>&1) ||
    fail "monovue -h ended with $?"
  [[ $usage == *"Usage: Monovue"* ]] || fail "monovue -h printed: $usage"
  source=$(cd "$here/../.." && pwd)
  message=$(PIXKIT_MONITOR=none PIXKIT_DISPLAY="$scratch/display" "$root/usr/bin/multivue" -q -u nosuch.1 \
    "$build/testpictures/sixteen-640x480.gif" 2>&1 || true)
  [[ $message == *"no driver description nosuch.bgi in $root/usr/bin/../share/pixkit/drivers"* ]] ||
    fail "multivue -u nosuch.1 printed: $message"
  [[ $message != *"$source/"* && $message != *"$build/"* ]] || fail "the packaged multivue searched the build: $message"
}

if [ "$use" = install ]; then
  # One system install at a time on this machine (another build's run of
  # this test may be going on): the lock is taken on dpkg's own folder, so
  # that nothing is created for it.
  exec 9</var/lib/dpkg
  flock -w 600 9 || { echo "package: another run holds the lock"; exit 1; }
fi
reason=$(why_not_install)
if [ -z "$reason" ]; then
  root=""
  # The library's two packages first, on their own: apt adds nothing to
  # them (checked above for all), and C programs build against them.
  apt_install "${library_packages[@]}"
  # Plain flags from the installed .pc: the system's folders, which
  # pkg-config leaves out, and no path climbing out of pkgconfig/.
  flags=$(pkg-config --cflags --libs pixkit | xargs)
  [ "$flags" = "-lpixkit" ] || fail "pkg-config --cflags --libs pixkit gives: $flags"
  build_consumers /usr "$(dirname "$(grep -m1 '/pkgconfig/pixkit\.pc$' <<<"${paths[libpixkit-dev]}" | sed 's|^|/|')")" \
    "$scratch" "$here" "$extra"
  echo "package: ${library_packages[*]} installed with apt-get; C consumers built against them"
  if [ "$parts" = toolkit ]; then
    apt_install pixkit
    run_program
    echo "package: pixkit installed with apt-get and run"
  fi
  purge || { cat "$scratch/apt.log"; exit 1; }
  for name in "${packages[@]}"; do
    if on_machine "$name"; then fail "$name is still installed"; fi
    while read -r path; do
      if [ -e "/$path" ] || [ -L "/$path" ]; then fail "/$path is left after the purge"; fi
    done <<<"${paths[$name]}"
  done
  installed=()
else
  root="$scratch/root"
  for name in "${packages[@]}"; do dpkg -x "${deb[$name]}" "$root"; done
  pcfile=$(grep -m1 '/pkgconfig/pixkit\.pc$' <<<"${paths[libpixkit-dev]}")
  LD_LIBRARY_PATH="$root/$(dirname "$(dirname "$pcfile")")"
  export LD_LIBRARY_PATH
  echo "package: unpacked with dpkg -x ($reason)"
  [ "$parts" = toolkit ] && run_program
  # The unpacked .pc names /usr; the consumers are built with the unpacked
  # one's prefix set to the scratch root.
  sed -i "s|^prefix=.*|prefix=$root/usr|" "$root/$pcfile"
  build_consumers "$root/usr" "$root/$(dirname "$pcfile")" "$scratch" "$here" "$extra"
fi
[ "$failures" -eq 0 ] || exit 1
echo "package: ${packages[*]} made, checked, used and taken off"
