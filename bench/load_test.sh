#!/usr/bin/env bash
# Load benchmark of the REST interface on loopback: builds the driver in Release and runs it
# twice, each run bounded by time and request count: 20 concurrent clients read a 1,000-patient
# list and create appointments (half and half),
#   1. flat out, for the throughput;
#   2. paced to 400 requests/s in all, for the latency at a steady load.
# Target on the 2-core reference machine: at least 300 requests/s, p99 under 100 ms.
#
#   bench/load_test.sh [driver options]   (see bench/bench_rest_load.cpp)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${SANVIRA_BENCH_BUILD:-$here/build-bench}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSANVIRA_BUILD_APP=OFF >/dev/null
cmake --build "$build" --target bench_rest_load -j2 >/dev/null

driver=(timeout 300 "$build/bench/bench_rest_load" --clients 20 --patients 1000 --read-share 50)
echo "== throughput =="
"${driver[@]}" --seconds 15 --max-requests 20000 "$@"
echo "== steady load =="
"${driver[@]}" --seconds 15 --max-requests 20000 --rate 400 "$@"
