#!/usr/bin/env bash
# Makes the Debian 12 packages `sanvira` (desktop client) and `sanvira-server` from the ci build
# (RelWithDebInfo, stripped when packed) into a folder, build/ci/packages unless named:
#   scripts/build-packages.sh [--no-build] [FOLDER]
# The build is brought up to date first (nothing to do after scripts/test.sh) unless --no-build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SANVIRA_BUILD_DIR:-$root/build/ci}"
do_build=1
if [ "${1:-}" = "--no-build" ]; then
  do_build=0
  shift
fi
out="${1:-$build/packages}"

if [ ! -f "$build/CPackConfig.cmake" ]; then
  if [ "$do_build" = 0 ]; then
    echo "build-packages: no configured build in $build" >&2
    exit 1
  fi
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  cmake --preset ci -S "$root" -DSANVIRA_BUILD_APP=ON
fi
if [ "$do_build" = 1 ]; then
  cmake --build "$build" -j"$(nproc)"
fi

mkdir -p "$out"
out="$(cd "$out" && pwd)"
rm -f "$out"/sanvira_*.deb "$out"/sanvira-server_*.deb
# cpack stages the files under the output folder; its staging is removed afterwards.
(cd "$build" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out")
rm -rf "$out/_CPack_Packages"
ls -1 "$out"/*.deb
