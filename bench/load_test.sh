#!/usr/bin/env bash
# Load benchmark of the REST interface on loopback: builds the driver in Release and runs it.
# 20 concurrent clients read a 1,000-patient list and create appointments, bounded by time and
# request count. Target on the 2-core reference machine: at least 300 requests/s, p99 < 100 ms.
#
#   bench/load_test.sh [driver options]   (see bench/bench_rest_load.cpp; defaults below)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${SANVIRA_BENCH_BUILD:-$here/build-bench}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSANVIRA_BUILD_APP=OFF >/dev/null
cmake --build "$build" --target bench_rest_load -j2 >/dev/null

# Bounded: at most 20 s of load and 20,000 requests.
exec timeout 300 "$build/bench/bench_rest_load" --clients 20 --seconds 20 --max-requests 20000 --patients 1000 \
  --read-share 50 "$@"
