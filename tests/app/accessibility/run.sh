#!/bin/sh
# The accessibility check of the desktop client: a private X server, D-Bus session, keyring and
# accessibility bus, the local backend with the demo clinic, and the app; check.py reads the
# AT-SPI tree like a screen reader would and drives the app through it.
#
#   tests/app/accessibility/run.sh SANVIRA_SERVER SANVIRA_APP
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
server="$1"
app="$2"
command -v Xvfb >/dev/null || { echo "Xvfb is missing (package xvfb)"; exit 1; }
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "at-spi2-core is missing"; exit 1; }

n=70
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=":$n"

# Its own session bus and keyring (the app keeps the session in the keychain), then the
# accessibility bus on that session.
sh "$here/../../support/with-keyring.sh" sh -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  sleep 1
  exec /usr/bin/python3 "$0" "$1" "$2"' "$here/check.py" "$server" "$app"
