#!/usr/bin/env bash
# Starts sanvira-server --demo on a free loopback port with a throw-away database, runs the browser
# journeys of the patient pages against it in headless Chromium and stops the server.
# usage: run_patient_pages_peer.sh SERVER_BINARY [NODE] [SHOTS_DIR]
# The screenshots go to SHOTS_DIR (or $SANVIRA_SHOTS_DIR); without either, to a temporary folder
# removed at the end. CHROMIUM names the browser (default: Debian's /usr/bin/chromium).
set -euo pipefail
server="$1"
node="${2:-node}"
shots="${3:-${SANVIRA_SHOTS_DIR:-}}"
chromium="${CHROMIUM:-/usr/bin/chromium}"
here="$(cd "$(dirname "$0")" && pwd)"

if [ ! -d "$here/node_modules/puppeteer-core" ]; then
  echo "tests/peers/node_modules is missing puppeteer-core: run scripts/install-deps.sh" >&2
  exit 1
fi
if [ ! -x "$chromium" ]; then
  echo "$chromium is missing: run scripts/install-deps.sh (Debian's chromium)" >&2
  exit 1
fi

log="$(mktemp)"
own_shots=""
if [ -z "$shots" ]; then
  shots="$(mktemp -d)"
  own_shots="$shots"
fi
mkdir -p "$shots"
"$server" --db :memory: --port 0 --demo >"$log" 2>&1 &
pid=$!
cleanup() {
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$log"
  [ -z "$own_shots" ] || rm -rf "$own_shots"
}
trap cleanup EXIT

url=""
for _ in $(seq 1 200); do
  url="$(sed -n 's|^listening on \(http://[^ ]*\)$|\1|p' "$log" | head -n 1)"
  [ -n "$url" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "sanvira-server exited:" >&2; cat "$log" >&2; exit 1; }
  sleep 0.05
done
[ -n "$url" ] || { echo "sanvira-server did not start:" >&2; cat "$log" >&2; exit 1; }

"$node" "$here/patient_pages_peer.mjs" "$url" "$shots" "$chromium"
