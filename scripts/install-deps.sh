#!/usr/bin/env bash
# Installs every Debian 12 package the project needs. Safe to run again.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
pkgs=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-svg-dev qt6-pdf-dev qt6-tools-dev-tools qt6-translations-l10n qt6-l10n-tools
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qtquick-dialogs qml6-module-qtcore qml6-module-qtquick-shapes qml6-module-qttest
  qml6-module-qtqml qml6-module-qt5compat-graphicaleffects qml6-module-qt-labs-settings qml6-module-qt-labs-folderlistmodel
  qt6-qpa-plugins libqt6svg6 libqt6pdf6 libqt6sql6-sqlite libqt6printsupport6 libqt6widgets6
  qcoro-qt6-dev qtkeychain-qt6-dev libhpdf-dev libcpp-httplib-dev libsqlitecpp-dev libsqlite3-dev
  nlohmann-json3-dev libssl-dev libgl-dev libbrotli-dev zlib1g-dev libpng-dev libjpeg-dev
  poppler-utils xvfb xauth gnome-keyring dbus dbus-x11 libsecret-tools at-spi2-core python3-pyatspi
  fonts-dejavu-core fonts-noto-core fonts-liberation2 librsvg2-bin
  chromium
  nodejs
  # The server's PostgreSQL client, and the server the tests start a throw-away cluster of.
  libpq-dev postgresql-15
  # The fuzz preset: clang with libFuzzer and the sanitizer runtimes (libstdc++ as with GCC), and
  # llvm-symbolizer for readable reports.
  clang-14 libclang-rt-14-dev llvm-14
  # Debian packages (cpack -G DEB) and the tools their test inspects them with.
  dpkg-dev fakeroot file lintian desktop-file-utils appstream curl
)
missing=()
# Node.js may come from another repository that bundles npm; Debian's npm then conflicts.
command -v npm >/dev/null 2>&1 || pkgs+=(npm)
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Node peer tests: pinned by the lock file; installed again when the lock file changed since.
# (puppeteer-core drives the chromium installed above; it downloads no browser.)
peers="$here/tests/peers"
if [ -f "$peers/package-lock.json" ] && { [ ! -d "$peers/node_modules" ] ||
  [ "$peers/package-lock.json" -nt "$peers/node_modules/.package-lock.json" ]; }; then
  (cd "$here/tests/peers" && npm ci --no-audit --no-fund --loglevel=error)
fi
