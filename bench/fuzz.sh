#!/usr/bin/env bash
# Runs the libFuzzer harnesses (fuzz/fuzz_<name>.cpp): builds the fuzz preset when needed, then
# each harness for SECONDS (default 300) on a copy of its corpus (fuzz/corpus/<name>) in a private
# temporary folder, and prints the executions of each and what crashed.
#   bench/fuzz.sh [SECONDS] [NAME...]     e.g. bench/fuzz.sh 20 (the smoke run), bench/fuzz.sh 60 jwt
# An input that crashes is kept in build/fuzz/findings/<name>/ (SANVIRA_FUZZ_FINDINGS to move it);
# run the harness on that file to see the report again. Exits 1 when anything crashed.
# SANVIRA_FUZZ_BUILD_DIR: the build folder (default build/fuzz); SANVIRA_FUZZ_NO_BUILD=1: run only.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-300}"
[ $# -gt 0 ] && shift
build="${SANVIRA_FUZZ_BUILD_DIR:-$root/build/fuzz}"
findings="${SANVIRA_FUZZ_FINDINGS:-$build/findings}"

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$root"/fuzz/fuzz_*.cpp; do
    n="$(basename "$f" .cpp)"
    names+=("${n#fuzz_}")
  done
fi

if [ "${SANVIRA_FUZZ_NO_BUILD:-0}" != 1 ]; then
  if [ ! -f "$build/build.ninja" ]; then
    cmake --preset fuzz -S "$root" >"$root/build/fuzz-configure.log" 2>&1 ||
      { tail -20 "$root/build/fuzz-configure.log"; exit 2; }
  fi
  targets=()
  for n in "${names[@]}"; do targets+=("fuzz_$n"); done
  cmake --build "$build" -j2 --target "${targets[@]}" >"$build/fuzz-build.log" 2>&1 ||
    { tail -30 "$build/fuzz-build.log"; exit 2; }
fi

# Private: the corpora grow with what the runs find, and nothing is left in a shared folder.
work="$(mktemp -d "${TMPDIR:-/tmp}/sanvira-fuzz.XXXXXX")"
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
[ -x /usr/bin/llvm-symbolizer-14 ] && export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-/usr/bin/llvm-symbolizer-14}"
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-*.warning=false}"

status=0
crashes=0
printf '%-16s %14s %8s  %s\n' harness executions seconds result
for n in "${names[@]}"; do
  exe="$build/fuzz/fuzz_$n"
  if [ ! -x "$exe" ]; then
    printf '%-16s %14s %8s  %s\n' "$n" - - "not built ($exe)"
    status=1
    continue
  fi
  corpus="$work/$n"
  mkdir -p "$corpus" "$work/artifacts-$n"
  [ -d "$root/fuzz/corpus/$n" ] && cp -r "$root/fuzz/corpus/$n/." "$corpus/"
  log="$work/$n.log"
  start=$(date +%s)
  rc=0
  "$exe" -max_total_time="$seconds" -print_final_stats=1 -timeout=30 -rss_limit_mb=4096 \
    -artifact_prefix="$work/artifacts-$n/" "$corpus" >"$log" 2>&1 || rc=$?
  took=$(( $(date +%s) - start ))
  execs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -1)
  shopt -s nullglob
  found=("$work/artifacts-$n"/*)
  shopt -u nullglob
  if [ "$rc" -eq 0 ] && [ ${#found[@]} -eq 0 ]; then
    result="ok"
  else
    status=1
    crashes=$((crashes + 1))
    mkdir -p "$findings/$n"
    kept=""
    for f in "${found[@]}"; do
      cp "$f" "$findings/$n/"
      kept+=" $findings/$n/$(basename "$f")"
    done
    cp "$log" "$findings/$n/last-run.log"
    reason=$(grep -m1 -E '^==[0-9]+==ERROR|runtime error|deadly signal|uncaught exception|ALARM|out-of-memory|answered 5' "$log" || true)
    result="CRASH (exit $rc) ${reason:-see log}; input:${kept:- none}; log: $findings/$n/last-run.log"
  fi
  printf '%-16s %14s %8s  %s\n' "$n" "${execs:-?}" "$took" "$result"
done
echo "harnesses crashed: $crashes of ${#names[@]}"
exit $status
