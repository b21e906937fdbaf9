#!/usr/bin/env bash
# Release build of the list-decoding benchmark; prints ms per 1.5 MB reply and MB/s.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake --preset release -S "$root" -DSANVIRA_BUILD_APP=OFF >/dev/null
cmake --build "$root/build/release" --target bench_parse_response
out=$("$root/build/release/bench/bench_parse_response" -iterations 30 2>&1)
echo "$out" | grep -E 'reply size|msecs per iteration|RESULT' -A1
size=$(echo "$out" | sed -n 's/.*reply size: \([0-9.]*\) MB.*/\1/p')
for fn in parseList parseOnly; do
  ms=$(echo "$out" | grep -A1 "::$fn()" | sed -n 's/^ *\([0-9.]*\) msecs per iteration.*/\1/p' | head -1)
  [ -n "$ms" ] && awk -v s="$size" -v m="$ms" -v f="$fn" 'BEGIN{printf "%s: %.1f MB/s\n", f, s/(m/1000)}'
done
