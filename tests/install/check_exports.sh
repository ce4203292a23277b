#!/usr/bin/env bash
# check_exports.sh LIBRARY SOURCE_DIR: the dynamic symbols libpixkit.so
# defines are exactly the declarations the public headers mark PIXKIT_API,
# and exactly those libpixkit0's symbols file lists. Symbols a sanitizer
# build adds of its own (__asan..., __odr_asan..., __ubsan...) are left out.
set -euo pipefail
library=$1 source=$2

exported=$(nm -D --defined-only "$library" | awk '{print $NF}' |
  grep -v -E '^__(odr_)?(asan|ubsan|sanitizer|sancov)' | sort || true)
# A marked declaration: PIXKIT_API, then the type, then the name before "("
# (functions) or ";" (variables).
declared=$(grep -h -o -E '^(extern )?PIXKIT_API [^(;]*[ *]([A-Za-z_][A-Za-z0-9_]*)[(;]' \
    "$source"/lib/include/pixkit/*.h | sed -E 's/.*[ *]([A-Za-z_][A-Za-z0-9_]*)[(;]$/\1/' | sort || true)
listed=$(sed -n -E 's/^ ([^@]+)@Base .*/\1/p' "$source/cmake/debian/symbols.in" | sort)

failures=0
compare() {
  local what=$1 theirs=$2 diff
  if ! diff=$(diff <(echo "$exported") <(echo "$theirs")); then
    echo "exports: the library's dynamic symbols (<) differ from $what (>):"
    echo "$diff"
    failures=$((failures + 1))
  fi
}
[ "$(wc -l <<<"$declared")" -ge 30 ] || { echo "exports: only $(wc -l <<<"$declared") marked declarations found"; exit 1; }
compare "the declarations marked PIXKIT_API" "$declared"
compare "the symbols file" "$listed"
[ "$failures" -eq 0 ] || exit 1
echo "exports: $(wc -l <<<"$exported") symbols, the interface and nothing else"
