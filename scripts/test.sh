#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
export CCACHE_BASEDIR="$root"
# Clones in other folders share the cache (the debug info keeps the first folder's path).
export CCACHE_NOHASHDIR=1
cmake --preset ci -S "$root" -DSANVIRA_BUILD_APP=ON
cmake --build "$root/build/ci" -j"$(nproc)"
cd "$root"
ctest --preset ci -j"$(nproc)" "$@"
# Every fuzzer's short smoke run (a clang build of its own): a reader of outside input that
# regresses shows here. SANVIRA_SKIP_FUZZ=1 leaves it out while iterating.
if [ "${SANVIRA_SKIP_FUZZ:-0}" != 1 ]; then
  "$root/bench/fuzz.sh" 20
fi
