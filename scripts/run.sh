#!/usr/bin/env bash
# Installs what is missing, builds, starts the local backend with the demo clinic and opens the
# app against it; closing the app stops the backend.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
export CCACHE_BASEDIR="$root"
cmake --preset dev -S "$root" -DSANVIRA_BUILD_APP=ON >/dev/null
cmake --build "$root/build/dev" -j"$(nproc)" --target sanvira sanvira-server

data="${XDG_DATA_HOME:-$HOME/.local/share}/sanvira-server"
mkdir -p "$data"
port="${SANVIRA_PORT:-8787}"
log="$data/server.log"
# --dev-outbox: sign-up and recovery codes are listed at /dev/outbox (nothing is e-mailed).
"$root/build/dev/src/server/sanvira-server" --demo --dev-outbox --port "$port" --db "$data/demo.db" >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q '^listening on' "$log" && break
  kill -0 "$server" 2>/dev/null || { cat "$log"; exit 1; }
  sleep 0.1
done
echo "sanvira-server started with the demo clinic: $(grep '^listening on' "$log") (log: $log)"

app="$root/build/dev/src/app/sanvira"
echo "Sign in with demo@sanvira.pe / Sanvira2026 (owner) or recepcion@sanvira.pe / Sanvira2026 (reception)."
SANVIRA_API_BASE_URL="http://127.0.0.1:$port" SANVIRA_IDP_ENDPOINT="http://127.0.0.1:$port" "$app" "$@"
