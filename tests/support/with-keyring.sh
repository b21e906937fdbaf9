#!/bin/sh
# Runs a command inside its own D-Bus session with its own unlocked gnome-keyring (Secret
# Service, "login" collection as the default) in a throw-away home, so that keychain tests never
# reach the user's real keyring or session bus.
set -eu
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sanvira-keyring.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/home" "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" \
       XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/run"
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
# Tells the test it is inside the private keyring.
export SANVIRA_PRIVATE_KEYRING=1
# --unlock creates the "login" keyring with this password when there is none and unlocks it;
# the daemon leaves when the session bus ends.
status=0
dbus-run-session -- sh -c '
  printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
  "$@"' sh "$@" || status=$?
exit "$status"
