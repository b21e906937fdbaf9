#!/usr/bin/env bash
# Release build of the cash register benchmark: month total and the rows in view over 20,000
# income entries (target < 2 ms); every row's text for scale.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake --preset release -S "$root" -DSANVIRA_BUILD_APP=OFF >/dev/null
cmake --build "$root/build/release" --target bench_cash
"$root/build/release/bench/bench_cash" -iterations 50 2>&1 | grep -E 'RESULT|per iteration|FAIL'
