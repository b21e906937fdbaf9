#!/usr/bin/env bash
# Release build of the clinical-records benchmark: catalogue load (target < 30 ms), a search that
# matches nothing (< 0.2 ms, also when its words never meet in one entry), one prescription PDF (< 20 ms).
# Wall time first, then the CPU time of the thread (perf's task-clock), which a busy machine does
# not inflate; the second needs perf_event_open and is skipped where it is not allowed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake --preset release -S "$root" -DSANVIRA_BUILD_APP=OFF >/dev/null
cmake --build "$root/build/release" --target bench_clinical
bench="$root/build/release/bench/bench_clinical"
echo "== wall time"
"$bench" -iterations 50 2>&1 | grep -E 'RESULT|per iteration|FAIL'
echo "== CPU time (task-clock)"
"$bench" -perf -perfcounter task-clock -iterations 50 2>&1 | grep -E 'RESULT|per iteration|FAIL' ||
  echo "(perf counters not available here)"
