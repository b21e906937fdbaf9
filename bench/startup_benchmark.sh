#!/usr/bin/env bash
# Start-up of the desktop client: time from process start to the first frame of the first page
# (the login, as a fresh user sees it) and resident memory then, over several runs; prints each
# run and the medians.
#
#   bench/startup_benchmark.sh [BUILD_DIR] [RUNS]     (defaults: build/release, 11)
#
# Each run starts `sanvira --exit-after-first-frame` with a throw-away home and its own keyring
# (the session restoration reads the keychain, as on a real desktop), on the display given by
# $DISPLAY, or on a private Xvfb when there is none. SANVIRA_PLATFORM=offscreen measures without X.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${2:-11}"
app="$build/src/app/sanvira"
[ -x "$app" ] || { echo "no $app: build it first (cmake --preset release && cmake --build build/release --target sanvira)" >&2; exit 1; }

platform="${SANVIRA_PLATFORM:-xcb}"
xvfb=""
if [ "$platform" = "xcb" ] && [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "Xvfb is missing (package xvfb)" >&2; exit 1; }
  for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true' EXIT
  export DISPLAY=":$n"
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi

results=$(mktemp)
smaps="$(mktemp -d)/smaps"
for i in $(seq 1 "$runs"); do
  # Nothing listens on the backend port: the login needs no request to show. The last run also
  # leaves its memory map, summed per library below.
  map=""; [ "$i" = "$runs" ] && map="$smaps"
  out=$(QT_QPA_PLATFORM="$platform" SANVIRA_API_BASE_URL=http://127.0.0.1:9 SANVIRA_IDP_ENDPOINT=http://127.0.0.1:9 \
        SANVIRA_STARTUP_SMAPS="$map" \
        sh "$root/tests/support/with-keyring.sh" sh -c 'SANVIRA_START_NS=$(date +%s%N) exec "$0" --exit-after-first-frame' "$app" \
        2>/dev/null | grep '^first-frame-ms=' || true)
  [ -n "$out" ] || { echo "run $i: no first frame reported" >&2; exit 1; }
  echo "run $i: $out"
  echo "$out" >>"$results"
done

median() { sort -n | awk '{v[NR]=$1} END {if (NR % 2) print v[(NR+1)/2]; else printf "%.1f\n", (v[NR/2]+v[NR/2+1])/2}'; }
ms=$(sed -E 's/.*first-frame-ms=([0-9.]+).*/\1/' "$results" | median)
mb=$(sed -E 's/.*rss-mb=([0-9.]+).*/\1/' "$results" | median)
wms=$(sed -E 's/.*window-frame-ms=([0-9.]+).*/\1/' "$results" | median)
rm -f "$results"
echo "platform $platform, $runs runs: median first frame of the login ${ms} ms (of the window, while the"
echo "session is read from the keychain: ${wms} ms), median RSS ${mb} MB"

if [ -s "$smaps" ]; then
  echo "resident memory at the first frame by mapping (last run, MB; anonymous memory as [anon]):"
  awk '/^[0-9a-f]+-[0-9a-f]+ /{name=($6=="" ? "[anon]" : $6); sub(/.*\//, "", name)} /^Rss:/{rss[name]+=$2}
       END {for (n in rss) if (rss[n] >= 256) printf "%8.1f  %s\n", rss[n]/1024, n}' "$smaps" | sort -rn | head -25
fi
rm -rf "$(dirname "$smaps")"
