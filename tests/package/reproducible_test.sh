#!/usr/bin/env bash
# Builds the last commit twice, each time from a clean copy in a directory
# of its own and, when run as root, as a user of its own (uids 65534 and
# 4242), with SOURCE_DATE_EPOCH set to the commit's time as distributions
# do, and compares the sha256 sums of the two rilk binaries (with their
# debug information), of the two .deb files, the two RPMs (where rpmbuild
# is installed) and the two tarballs: they must be the same bytes. Neither
# binary may name the directory it was built in.
#   reproducible_test.sh SOURCE_DIR GENERATOR C_COMPILER CXX_COMPILER
set -euo pipefail
src=$1 generator=$2 cc=$3 cxx=$4
. "$(dirname "$0")/lib.sh"
need git cpack sha256sum
git -C "$src" rev-parse --verify -q HEAD >/dev/null ||
  skip "$src is not a git checkout with a commit"
scratch

SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
generators="DEB;TGZ"
command -v rpmbuild >/dev/null && generators+=";RPM"
if ((EUID == 0)); then
  chmod 755 "$own" "$TMPDIR" "$t"
  echo "two builds, by uids 65534 and 4242"
else
  echo "two builds, both by uid $EUID (switching uids needs root)"
fi

build() {  # directory, uid
  local dir=$1 uid=$2
  mkdir -p "$dir/src" "$dir/home"
  git -C "$src" archive HEAD | tar -x -C "$dir/src"
  local as=()
  if ((EUID == 0)); then
    chown -R "$uid:$uid" "$dir"
    as=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)
  fi
  # rpm keeps its database and macros under the home directory.
  "${as[@]}" env HOME="$dir/home" TMPDIR="$dir/home" bash -c '
    cmake -S "$1/src" -B "$1/build" -G "$2" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
      -DRILK_TESTS=OFF -DCMAKE_C_COMPILER="$3" -DCMAKE_CXX_COMPILER="$4" &&
      cmake --build "$1/build" -j4 &&
      cpack --config "$1/build/CPackConfig.cmake" -G "$5" -B "$1/out"' \
    build "$dir" "$generator" "$cc" "$cxx" "$generators" \
    >"$dir.log" 2>&1 || { cat "$dir.log"; fail "the build in $dir failed"; }
}
# Two places that differ in length too, so that no offset stays the same.
build "$t/one" 65534
build "$t/a-second-place" 4242

sums() {  # directory
  (cd "$1" && sha256sum build/rilk out/*.deb out/*.tar.gz && { ls out/*.rpm >/dev/null 2>&1 && sha256sum out/*.rpm || true; })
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
