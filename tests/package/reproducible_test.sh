#!/usr/bin/env bash
# Builds the last commit twice, each time from a clean copy in a directory
# of its own, with SOURCE_DATE_EPOCH set to the commit's time as
# distributions do, and compares the sha256 sums of the two rilk binaries
# (with their debug information) and of the two .deb files: they must be
# the same bytes. Neither binary may name the directory it was built in.
#   reproducible_test.sh SOURCE_DIR GENERATOR C_COMPILER CXX_COMPILER
set -euo pipefail
src=$1 generator=$2 cc=$3 cxx=$4
. "$(dirname "$0")/lib.sh"
need git cpack dpkg-deb sha256sum
git -C "$src" rev-parse --verify -q HEAD >/dev/null ||
  skip "$src is not a git checkout with a commit"
scratch

SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
build() {  # directory
  local dir=$1
  mkdir -p "$dir/src"
  git -C "$src" archive HEAD | tar -x -C "$dir/src"
  {
    cmake -S "$dir/src" -B "$dir/build" -G "$generator" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
      -DRILK_TESTS=OFF -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" &&
      cmake --build "$dir/build" -j4 &&
      cpack --config "$dir/build/CPackConfig.cmake" -G DEB -B "$dir/out"
  } >"$dir.log" 2>&1 || { cat "$dir.log"; fail "the build in $dir failed"; }
}
# Two places that differ in length too, so that no offset stays the same.
build "$t/one"
build "$t/a-second-place"

sums() {  # directory
  (cd "$1" && sha256sum build/rilk out/*.deb)
}
first=$(sums "$t/one")
second=$(sums "$t/a-second-place")
[[ $first == "$second" ]] ||
  fail "two builds of $(git -C "$src" rev-parse --short HEAD) differ:"$'\n'"$first"$'\n'"$second"
for dir in "$t/one" "$t/a-second-place"; do
  ! grep -qaF "$dir" "$dir/build/rilk" || fail "$dir/build/rilk names $dir"
done
echo "$first"
echo PASS
