#!/usr/bin/env bash
# Starts sanvira-server on a free loopback port with a throw-away database, runs the Node peer
# against it and stops the server. usage: run_cognito_peer.sh SERVER_BINARY [NODE]
set -euo pipefail
server="$1"
node="${2:-node}"
here="$(cd "$(dirname "$0")" && pwd)"
pool="us-east-1_SanviraPeer"
client="sanvira-peer"

if [ ! -d "$here/node_modules/amazon-cognito-identity-js" ]; then
  echo "tests/peers/node_modules is missing: run scripts/install-deps.sh (npm ci in tests/peers)" >&2
  exit 1
fi

log="$(mktemp)"
"$server" --db :memory: --port 0 --user-pool-id "$pool" --client-id "$client" --dev-outbox >"$log" 2>&1 &
pid=$!
cleanup() {
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$log"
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

"$node" "$here/cognito_peer.mjs" "$url" "$pool" "$client"
