#!/usr/bin/env bash
# Configures a tree of its own for /usr, as a distribution builds, builds
# it, and makes the packages the other package tests read: the .deb, the
# tarball and (where rpmbuild is installed) the RPM in TREE/out, and the
# same files as an older release, 0.0.1, in TREE/old, to upgrade from.
#   make_packages.sh TREE SOURCE_DIR GENERATOR C_COMPILER CXX_COMPILER
# GENERATOR is CMake's, the one of the tree that runs the test. When this
# skips, it says why in TREE/skipped, and so do the tests that read TREE.
set -euo pipefail
tree=$1 src=$2 generator=$3 cc=$4 cxx=$5
. "$(dirname "$0")/lib.sh"
mkdir -p "$tree"
rm -f "$tree/skipped"
skipped() {
  echo "$*" >"$tree/skipped"
  skip "$*"
}
command -v cpack >/dev/null || skipped "cpack is not installed"

log=$(mktemp)  # under the test's own TMPDIR, removed with it
run() {
  "$@" >"$log" 2>&1 || { cat "$log"; fail "$*"; }
}
# A fresh cache each time: CMake drops the settings of an old one whose
# compiler is named differently, and the prefix with them.
rm -f "$tree/CMakeCache.txt"
run cmake -S "$src" -B "$tree" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr -DRILK_TESTS=OFF \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx"
run cmake --build "$tree" -j4
rm -rf "$tree/out" "$tree/old"
generators="DEB;TGZ"
command -v rpmbuild >/dev/null && generators+=";RPM"
run cpack --config "$tree/CPackConfig.cmake" -G "$generators" -B "$tree/out"
run cpack --config "$tree/CPackConfig.cmake" -G "${generators/TGZ;/}" \
  -D CPACK_PACKAGE_VERSION=0.0.1 -B "$tree/old"
ls "$tree/out" "$tree/old"
