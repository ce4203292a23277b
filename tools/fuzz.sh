#!/usr/bin/env bash
# tools/fuzz.sh [SECONDS]: runs every libFuzzer target of build/fuzz at once
# for SECONDS each (default 60), starting from its seed corpus (the
# decoder's also from tests/regressions) and its dictionary; new inputs go
# to build/fuzz/corpus/, findings to build/fuzz/findings/. Fails when any
# target finds a crash.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out="$root/build/fuzz"
mkdir -p "$out/findings"
pids=()
names=()
for bin in "$out"/fuzz/*_fuzzer; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  work="$out/corpus/$name"
  mkdir -p "$work"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$out/findings/$name-" "$work" "$root/fuzz/corpus/$name")
  # The files that once caught the decoder out seed its fuzzer too.
  [ "$name" = decode_fuzzer ] && args+=("$root/tests/regressions")
  [ -f "$root/fuzz/$name.dict" ] && args=(-dict="$root/fuzz/$name.dict" "${args[@]}")
  "$bin" "${args[@]}" >"$out/$name.log" 2>&1 &
  pids+=($!); names+=("$name")
done
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz: ${names[$i]}: $(grep -E 'stat::number_of_executed_units' "$out/${names[$i]}.log" | awk '{print $2}') runs, no findings" >&2
  else
    echo "fuzz: ${names[$i]} FAILED; see $out/${names[$i]}.log" >&2
    tail -n 40 "$out/${names[$i]}.log" >&2
    status=1
  fi
done
exit $status
