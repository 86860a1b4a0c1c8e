#!/usr/bin/env bash
# Builds the reference packaging of packaging/ as a distribution does, from
# a `git archive` of HEAD with nothing patched, as an ordinary user with no
# network, the package's own tests included:
#   debian  packaging/debian as debian/ beside the tree, dpkg-buildpackage
#           -us -uc -b; the .deb and its -dbgsym, lintian on the .changes
#           without an error or a warning, and the autopkgtest (the
#           end-to-end tests) against the .deb's rilk;
#   rpm     packaging/rpm/rilk.spec with rpmbuild -bb into a scratch top
#           directory, with the CMake macros of cmake.macros where this rpm
#           has none; rpmlint without an error that is the tree's.
#   distro_test.sh debian|rpm SOURCE_DIR VERSION
# As root the builds run as nobody (65534); otherwise as the user running
# the test, in a user namespace that maps that same uid.
set -euo pipefail
format=$1 src=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
need git
case $format in
  debian) need dpkg-buildpackage dh dpkg-parsechangelog dpkg-deb lintian ;;
  rpm) need rpmbuild rpmspec rpmlint ;;
  *) fail "no such format: $format" ;;
esac
git -C "$src" rev-parse --verify -q HEAD >/dev/null ||
  skip "$src is not a git checkout with a commit"
scratch

# as_builder COMMAND...: runs COMMAND as the ordinary user, offline, with a
# home and a temporary directory of its own under $t.
mkdir "$t/home" "$t/tmp"
if ((EUID == 0)); then
  chmod 755 "$own" "$TMPDIR" "$t"
  builder=(unshare -n setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  builder=(unshare --user --map-current-user --net)
fi
"${builder[@]}" true 2>/dev/null || skip "no network namespace for the build ($(id -un))"
as_builder() {
  "${builder[@]}" env HOME="$t/home" TMPDIR="$t/tmp" "$@"
}
give_to_builder() {
  ((EUID != 0)) || chown -R 65534:65534 "$t"
}
log=$t/build.log
built() {  # what, command...
  local what=$1
  shift
  as_builder "$@" >"$log" 2>&1 || { tail -60 "$log"; fail "$what failed"; }
}

debian() {
  local tree=$t/rilk-$version
  mkdir "$tree"
  git -C "$src" archive HEAD | tar -x -C "$tree"
  cp -r "$src/packaging/debian" "$tree/debian"
  local upstream
  upstream=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)
  [[ ${upstream%-*} == "$version" ]] ||
    fail "packaging/debian/changelog is at $upstream, the project at $version"
  give_to_builder
  (cd "$tree" && built dpkg-buildpackage env \
    DEB_BUILD_OPTIONS="parallel=4" dpkg-buildpackage -us -uc -b)
  grep -E '^[0-9]+% tests passed' "$log" || fail "the build ran no tests"
  local arch
  arch=$(dpkg --print-architecture)
  local deb=$t/rilk_${version}-1_$arch.deb
  for file in "$deb" "$t/rilk-dbgsym_${version}-1_$arch.deb" \
    "$t/rilk_${version}-1_$arch.changes"; do
    [[ -f $file ]] || fail "no $(basename "$file"); made: $(ls "$t")"
  done

  # Errors and warnings fail; the rest is shown.
  local report
  report=$(TMPDIR=$t/tmp lintian -I --pedantic "$t/rilk_${version}-1_$arch.changes" 2>/dev/null || true)
  echo "lintian -I --pedantic:"
  echo "${report:-(nothing)}"
  ! grep -E '^[EW]: ' <<<"$report" >/dev/null || fail "lintian reports errors or warnings"

  # The autopkgtest, against the rilk of the .deb.
  dpkg-deb -x "$deb" "$t/installed"
  mkdir "$t/autopkgtest"
  (cd "$tree" && RILK_TEST_BINARY=$t/installed/usr/bin/rilk \
    AUTOPKGTEST_TMP=$t/autopkgtest debian/tests/e2e) >"$t/autopkgtest.log" 2>&1 ||
    { tail -60 "$t/autopkgtest.log"; fail "the autopkgtest failed"; }
  grep -E '^[0-9]+% tests passed' "$t/autopkgtest.log"
}

rpm_spec() {
  local spec=$src/packaging/rpm/rilk.spec
  local spec_version
  spec_version=$(rpmspec -q --srpm --qf '%{VERSION}' "$spec" 2>/dev/null)
  [[ $spec_version == "$version" ]] ||
    fail "packaging/rpm/rilk.spec is at $spec_version, the project at $version"
  mkdir -p "$t/top/SOURCES"
  git -C "$src" archive --prefix="rilk-$version/" HEAD |
    gzip -n >"$t/top/SOURCES/rilk-$version.tar.gz"
  cp "$spec" "$t/top/rilk.spec"
  # A copy the builder can read, wherever the clone lies (a home of mode
  # 700, a mktemp -d directory).
  local macros=()
  if [[ -z $(rpm --eval '%{?cmake_build}') ]]; then
    cp "$here/cmake.macros" "$t/cmake.macros"
    macros=(--load "$t/cmake.macros")
  fi
  give_to_builder
  # The build requirements are not in this rpm's database.
  built rpmbuild rpmbuild -bb --nodeps --define "_topdir $t/top" \
    --define "_tmppath $t/tmp" "${macros[@]}" "$t/top/rilk.spec"
  grep -E '^[0-9]+% tests passed' "$log" || fail "the build ran no tests"
  local rpm
  rpm=$(find "$t/top/RPMS" -name "rilk-$version-1*.rpm" ! -name '*debug*')
  [[ -n $rpm ]] || fail "no rilk-$version-1 RPM; made: $(find "$t/top/RPMS" -type f)"

  # Errors fail, but for those of the distribution's build service: the
  # signature, the Packager tag it sets, and the Group tag that Fedora has
  # dropped.
  local report
  report=$(HOME=$t/home rpmlint "$rpm" 2>&1 || true)
  echo "rpmlint:"
  echo "$report"
  local errors
  errors=$(grep -E ': E: ' <<<"$report" |
    grep -vE ': E: (no-signature|no-packager-tag|no-group-tag)( |$)' || true)
  [[ -z $errors ]] || fail "rpmlint reports:"$'\n'"$errors"
}

case $format in
  debian) debian ;;
  rpm) rpm_spec ;;
esac
echo PASS
