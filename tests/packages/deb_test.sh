#!/usr/bin/env bash
# The Debian packages as a user gets them: built by scripts/build-packages.sh from this build,
# inspected with dpkg-deb, lintian, desktop-file-validate and appstreamcli, unpacked into a
# throw-away root, and the unpacked server started and asked over HTTP.
#   deb_test.sh BUILD_DIR
set -u
build="$(cd "$1" && pwd)"
src="${SANVIRA_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
# mktemp -d makes the folder 0700: the unpacked packages and the server's database are ours alone.
work="$(mktemp -d "${TMPDIR:-/tmp}/sanvira-deb.XXXXXX")"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
check() { # check DESCRIPTION COMMAND...
  local what="$1"
  shift
  "$@" || fail "$what"
}

bash "$src/scripts/build-packages.sh" --no-build "$work/out" >"$work/build.log" 2>&1 || {
  cat "$work/build.log" >&2
  echo "FAIL: building the packages" >&2
  exit 1
}
cpack_value() { grep -o "set($1 \"[^\"]*\")" "$build/CPackConfig.cmake" | sed 's/.*"\(.*\)")/\1/'; }
version="$(cpack_value CPACK_PACKAGE_VERSION)"
release="$(cpack_value CPACK_DEBIAN_PACKAGE_RELEASE)"
arch="$(dpkg --print-architecture)"
client="$work/out/sanvira_${version}-${release}_${arch}.deb"
server="$work/out/sanvira-server_${version}-${release}_${arch}.deb"
for deb in "$client" "$server"; do
  [ -f "$deb" ] || { echo "FAIL: no $deb; made: $(ls "$work/out")" >&2; exit 1; }
done

# ---- control fields -----------------------------------------------------------------------------
field() { dpkg-deb --field "$1" "$2"; }
# Depends as one name per line, versions and alternatives dropped.
depends_of() { field "$1" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*//; s/[[:space:]]//g' | sed '/^$/d'; }
for deb in "$client" "$server"; do
  name="$(field "$deb" Package)"
  [ "$(field "$deb" Version)" = "${version}-${release}" ] || fail "$name: version $(field "$deb" Version)"
  [ "$(field "$deb" Architecture)" = "$arch" ] || fail "$name: architecture"
  [ -n "$(field "$deb" Maintainer)" ] || fail "$name: no maintainer"
  [ -n "$(field "$deb" Section)" ] || fail "$name: no section"
  [ -z "$(field "$deb" Homepage)" ] || fail "$name: a homepage"
  [ "$(field "$deb" Description | wc -l)" -ge 3 ] || fail "$name: no long description"
  # Depends computed from the binary: the C library with a version, from dpkg-shlibdeps.
  field "$deb" Depends | grep -Eq 'libc6 \(>= [0-9]' || fail "$name: Depends not computed: $(field "$deb" Depends)"
done
[ "$(field "$client" Package)" = sanvira ] || fail "client package name"
[ "$(field "$server" Package)" = sanvira-server ] || fail "server package name"
client_depends="$(depends_of "$client")"
server_depends="$(depends_of "$server")"
for lib in libqt6core6 libqt6quick6 libqt6qml6 libqt6keychain1 libqt6pdf6; do
  grep -qx "$lib" <<<"$client_depends" || fail "sanvira: Depends lacks $lib"
done
for lib in libqt6core6 libsqlite3-0 libpq5 libssl3 libcpp-httplib adduser; do
  grep -q "^$lib" <<<"$server_depends" || fail "sanvira-server: Depends lacks $lib"
done
grep -q '^libqt6gui6' <<<"$server_depends" && fail "sanvira-server: depends on the GUI libraries"

# ---- files, modes, owners -----------------------------------------------------------------------
# "mode owner path" of every entry but directories; directories checked apart.
listing() { dpkg-deb --contents "$1" | awk '{ sub(/^\.\//, "/", $6); print $1, $2, $6 }'; }
id=pe.sanvira.Sanvira
expect_client="-rwxr-xr-x root/root /usr/bin/sanvira
-rw-r--r-- root/root /usr/share/applications/$id.desktop
-rw-r--r-- root/root /usr/share/metainfo/$id.metainfo.xml
-rw-r--r-- root/root /usr/share/icons/hicolor/scalable/apps/$id.svg"
for size in 16 32 48 64 128 256; do
  expect_client+=$'\n'"-rw-r--r-- root/root /usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
done
expect_client+=$'\n'"-rw-r--r-- root/root /usr/share/doc/sanvira/copyright
-rw-r--r-- root/root /usr/share/doc/sanvira/changelog.Debian.gz
-rw-r--r-- root/root /usr/share/man/man1/sanvira.1.gz"
expect_server="-rwxr-xr-x root/root /usr/bin/sanvira-server
-rw-r--r-- root/root /lib/systemd/system/sanvira-server.service
-rw------- root/root /etc/default/sanvira-server
-rw-r--r-- root/root /usr/share/doc/sanvira-server/copyright
-rw-r--r-- root/root /usr/share/doc/sanvira-server/changelog.Debian.gz
-rw-r--r-- root/root /usr/share/man/man1/sanvira-server.1.gz"
compare_files() { # deb expected
  local actual
  actual="$(listing "$1" | grep -v '^d' | sort)"
  if [ "$actual" != "$(sort <<<"$2")" ]; then
    fail "$(basename "$1"): files differ from the expected ones"
    diff <(sort <<<"$2") <(echo "$actual") >&2
  fi
  listing "$1" | grep '^d' | grep -v '^drwxr-xr-x root/root ' >&2 && fail "$(basename "$1"): a directory not 0755 root"
  listing "$1" | awk 'substr($1, 9, 1) == "w"' | grep . >&2 && fail "$(basename "$1"): a world-writable entry"
  listing "$1" | awk '$3 ~ /^\/(usr\/local|tmp)(\/|$)/' | grep . >&2 && fail "$(basename "$1"): files under /usr/local or /tmp"
}
compare_files "$client" "$expect_client"
compare_files "$server" "$expect_server"

# The server's maintainer scripts and conffiles.
mkdir -p "$work/control"
dpkg-deb --control "$server" "$work/control"
check "conffiles" grep -qx /etc/default/sanvira-server "$work/control/conffiles"
check "postinst makes the system user" grep -q 'adduser --system' "$work/control/postinst"
for script in postinst prerm postrm; do
  [ "$(stat -c %a "$work/control/$script")" = 755 ] || fail "$script not 0755"
  sh -n "$work/control/$script" || fail "$script: not valid sh"
done

# ---- lintian: no errors (warnings allowed) ------------------------------------------------------
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$client" "$server" >"$work/lintian.txt" 2>&1
  grep '^E:' "$work/lintian.txt" >&2 && fail "lintian errors"
  grep -E '^(W|E):' "$work/lintian.txt" || true
else
  fail "lintian is not installed (scripts/install-deps.sh)"
fi

# ---- unpacked into a throw-away root ------------------------------------------------------------
root="$work/root"
dpkg -x "$client" "$root"
dpkg -x "$server" "$root"
for bin in "$root/usr/bin/sanvira" "$root/usr/bin/sanvira-server"; do
  file -b "$bin" | grep -q 'ELF .*, stripped' || fail "$(basename "$bin") not stripped: $(file -b "$bin")"
done
desktop="$root/usr/share/applications/$id.desktop"
desktop-file-validate "$desktop" >"$work/desktop.txt" 2>&1 || fail "desktop-file-validate"
grep -E 'error|warning' "$work/desktop.txt" >&2 && fail "desktop-file-validate complains"
# The entry hands the link it is opened with to the app; the icon is the installed one.
check "Exec takes a URL" grep -qx 'Exec=sanvira %u' "$desktop"
check "Icon names the installed icon" grep -qx "Icon=$id" "$desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.txt" 2>&1 ||
  { cat "$work/appstream.txt" >&2; fail "appstreamcli validate"; }
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "metainfo does not launch the desktop entry"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" || fail "metainfo release is not $version"
for size in 16 32 48 64 128 256; do
  file -b "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "PNG image data, $size x $size," ||
    fail "icon ${size}x${size} is not a ${size}-pixel PNG"
done

# The unit, as systemd reads it (verify needs its ExecStart binary: the unpacked one).
unit="$root/lib/systemd/system/sanvira-server.service"
for line in User=sanvira StateDirectory=sanvira StateDirectoryMode=0700 UMask=0077 CapabilityBoundingSet= \
  ProtectSystem=strict ProtectHome=yes NoNewPrivileges=yes PrivateTmp=yes PrivateDevices=yes \
  ProtectKernelTunables=yes ProtectKernelModules=yes ProtectControlGroups=yes RestrictNamespaces=yes \
  LockPersonality=yes MemoryDenyWriteExecute=yes SystemCallFilter=@system-service \
  "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX" EnvironmentFile=-/etc/default/sanvira-server \
  "Environment=SANVIRA_HOST=127.0.0.1 SANVIRA_PORT=8787"; do
  grep -qx "$line" "$unit" || fail "unit lacks $line"
done
if command -v systemd-analyze >/dev/null; then
  sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$work/sanvira-server.service"
  SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no "$work/sanvira-server.service" >"$work/verify.txt" 2>&1 ||
    { cat "$work/verify.txt" >&2; fail "systemd-analyze verify"; }
  grep -v '^$' "$work/verify.txt" >&2 && fail "systemd-analyze verify complains"
  # The sandbox as systemd rates it: "OK" is 1.x to 2.x (of 10).
  systemd-analyze security --offline=yes --threshold=25 "$work/sanvira-server.service" >"$work/security.txt" 2>&1 ||
    { tail -3 "$work/security.txt" >&2; fail "systemd-analyze security: exposure above 2.5"; }
  tail -1 "$work/security.txt"
fi

# ---- the unpacked server, started as the unit starts it, and asked ---------------------------------
# The unit's ExecStart with the settings /etc/default/sanvira-server would give: a free port, the
# database and key in a 0700 folder of ours.
state="$work/state"
mkdir -m 700 "$state"
: >"$work/server.out"
exec_start="$(sed -n 's|^ExecStart=/usr/bin/|'"$root"'/usr/bin/|p' "$unit")"
[ -n "$exec_start" ] || fail "no ExecStart in the unit"
(
  export SANVIRA_HOST=127.0.0.1 SANVIRA_PORT=0 SANVIRA_DB="$state/sanvira.db" SANVIRA_KEY_FILE="$state/secrets.key"
  export SANVIRA_OPTIONS=""
  # ${VAR} and $VAR as systemd expands them, for values without blanks.
  eval "set -- $exec_start"
  exec "$@"
) >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
# It prints its address once it answers (or exits with the reason).
url=""
while kill -0 "$server_pid" 2>/dev/null; do
  url="$(sed -n 's/^listening on \(http:[^ ]*\)$/\1/p' "$work/server.out")"
  [ -n "$url" ] && break
  sleep 0.1
done
if [ -z "$url" ]; then
  fail "the unpacked server did not start: $(cat "$work/server.err")"
else
  # A signed-in route without a token: 401 with a JSON error.
  answer="$(curl -sS -o "$work/body" -w '%{http_code} %{content_type}' "$url/v1/clinic")"
  case "$answer" in "401 application/json"*) ;; *) fail "GET /v1/clinic answered $answer" ;; esac
  grep -q '"error"' "$work/body" || fail "GET /v1/clinic: no JSON error: $(cat "$work/body")"
  # The token-signing keys, made at the first start and sealed with the key file.
  answer="$(curl -sS -o "$work/body" -w '%{http_code}' "$url/.well-known/jwks.json")"
  [ "$answer" = 200 ] && grep -q '"keys"' "$work/body" || fail "GET jwks answered $answer"
  # The database (with its -wal and -shm) and the key: owner-only.
  [ -f "$state/sanvira.db" ] && [ -f "$state/secrets.key" ] || fail "no database or key file: $(ls "$state")"
  for f in "$state"/*; do
    [ "$(stat -c %a "$f")" = 600 ] || fail "$(basename "$f") is $(stat -c %a "$f"), not 0600"
  done
  kill -TERM "$server_pid"
  wait "$server_pid"
  status=$?
  server_pid=""
  [ "$status" = 0 ] || fail "the server stopped with status $status"
  grep -qx stopped "$work/server.out" || fail "the server did not stop cleanly"
fi

# ---- the unpacked client loads its whole interface --------------------------------------------------
# Every QML module it loads from the system must come from a package it depends on.
qml_dir="$(qtpaths6 --query QT_INSTALL_QML 2>/dev/null || echo /usr/lib/$(gcc -print-multiarch 2>/dev/null)/qt6/qml)"
mkdir -m 700 "$work/home"
HOME="$work/home" XDG_RUNTIME_DIR="$work/home" QT_QPA_PLATFORM=offscreen QML_IMPORT_TRACE=1 \
  "$root/usr/bin/sanvira" --self-test >"$work/selftest.txt" 2>&1 ||
  { tail -20 "$work/selftest.txt" >&2; fail "the unpacked sanvira --self-test"; }
modules="$(grep -o "$qml_dir/[^\" ]*/qmldir" "$work/selftest.txt" | sort -u)"
[ -n "$modules" ] || fail "no QML module seen loaded from $qml_dir"
echo "QML modules the client loads from $qml_dir: $(echo "$modules" | sed "s|^$qml_dir/||; s|/qmldir$||" | tr '\n' ' ')"
for qmldir in $modules; do
  package="$(dpkg -S "$qmldir" 2>/dev/null | head -1 | cut -d: -f1)"
  if [ -z "$package" ]; then
    fail "no package holds $qmldir"
  elif ! grep -qx "$package" <<<"$client_depends"; then
    fail "sanvira loads ${qmldir#$qml_dir/} from $package, not in its Depends"
  fi
done

# The same for every module the interface's QML may import (file dialogs load only when opened):
# its imports and, through the modules' own qmldir and QML files, theirs.
queue="$(grep -rhoE '^import [A-Za-z][A-Za-z0-9_.]*' "$src/src/app" --include='*.qml' | awk '{ print $2 }' |
  grep -vx Sanvira | sort -u)"
seen=" "
while [ -n "$queue" ]; do
  module="$(head -1 <<<"$queue")"
  queue="$(tail -n +2 <<<"$queue")"
  case "$seen" in *" $module "*) continue ;; esac
  seen+="$module "
  dir="$qml_dir/${module//.//}"
  # No folder: the module is compiled into a Qt library (QtQml.Models), which shlibdeps sees.
  [ -f "$dir/qmldir" ] || continue
  package="$(dpkg -S "$dir/qmldir" 2>/dev/null | head -1 | cut -d: -f1)"
  grep -qx "$package" <<<"$client_depends" || fail "the interface may load $module from $package, not in Depends"
  more="$({
    grep -hE '^(import|depends) ' "$dir/qmldir" | awk '{ print $2 }'
    find "$dir" -maxdepth 3 -name '*.qml' -not -path '*/designer/*' -exec grep -hoE '^import [A-Za-z][A-Za-z0-9_.]*' {} + |
      awk '{ print $2 }'
  } | sort -u)"
  queue="$(printf '%s\n%s' "$queue" "$more" | sed '/^$/d')"
done
echo "QML modules the interface may load: $seen"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "packages OK: $(basename "$client") $(basename "$server")"
