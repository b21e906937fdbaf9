#!/usr/bin/env bash
# The REST load benchmark side by side on the two stores, in one run: SQLite (one process), then
# PostgreSQL 15 with one and with two sanvira-server processes on one database, each flat out (the
# throughput) and paced to 400 requests/s (the latency). PostgreSQL is a throw-away cluster on
# loopback (scripts/pg-test-cluster.sh), removed afterwards.
# Goals: one process on PostgreSQL within 1.5x of SQLite's requests per second; two processes
# faster than one.
#
#   bench/pg_load_test.sh [driver options]   (see bench/bench_rest_load.cpp)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${SANVIRA_BENCH_BUILD:-$here/build-bench}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSANVIRA_BUILD_APP=OFF >/dev/null
cmake --build "$build" --target bench_rest_load sanvira-server -j2 >/dev/null

cluster="$(mktemp -d)"
trap 'bash "$here/scripts/pg-test-cluster.sh" stop "$cluster" >/dev/null 2>&1 || true' EXIT
bash "$here/scripts/pg-test-cluster.sh" start "$cluster" >/dev/null
base="$(cat "$cluster/uri")"
database() { # a fresh database on the cluster; prints its URI
  psql -q "$base" -c "DROP DATABASE IF EXISTS $1" -c "CREATE DATABASE $1" >/dev/null
  echo "${base%/postgres}/$1"
}

driver=(timeout 300 "$build/bench/bench_rest_load" --clients 20 --patients 1000 --read-share 50 --seconds 15
  --max-requests 20000)
for pace in "" "--rate 400"; do
  echo "== ${pace:-flat out} =="
  echo "-- SQLite, one process"
  "${driver[@]}" $pace "$@" | grep -E '^(ran|all)'
  echo "-- PostgreSQL, one process"
  "${driver[@]}" $pace --db "$(database load_one)" "$@" | grep -E '^(ran|all)'
  echo "-- PostgreSQL, two processes"
  "${driver[@]}" $pace --db "$(database load_two)" --processes 2 --server-bin "$build/src/server/sanvira-server" "$@" |
    grep -E '^(ran|all)'
done
