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
# Then it builds the same again as another user in another directory,
# without the tests (nocheck), and the packages must be the same bytes.
#   distro_test.sh debian|rpm SOURCE_DIR VERSION
# As root the builds run as nobody (65534) and as uid 4242; otherwise both
# as the user running the test, in a user namespace that maps that uid.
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
if ((EUID == 0)); then
  chmod 755 "$own" "$TMPDIR" "$t"
  uids=(65534 4242)
else
  uids=("$EUID" "$EUID")
  unshare --user --map-current-user --net true 2>/dev/null ||
    skip "no network namespace for the builds (unshare --user --net)"
fi

# in_place DIR UID: makes DIR (with a home and a temporary directory) for
# builds as UID.
in_place() {
  mkdir -p "$1/home" "$1/tmp"
  ((EUID != 0)) || chown -R "$2:$2" "$1"
}
# built DIR UID WHAT COMMAND...: runs COMMAND as UID, offline, with DIR's
# home and temporary directory, in DIR or in DIR/$cwd; its output goes to
# DIR.log.
built() {
  local dir=$1 uid=$2 what=$3
  shift 3
  local as=(unshare --user --map-current-user --net)
  ((EUID != 0)) ||
    as=(unshare -n setpriv --reuid="$uid" --regid="$uid" --clear-groups)
  (cd "$dir/${cwd:-}" && "${as[@]}" env HOME="$dir/home" TMPDIR="$dir/tmp" "$@") \
    >"$dir.log" 2>&1 || {
    # The first failing test with its output, then how the build ended.
    grep -m1 -A60 -E '\*\*\*(Failed|Timeout|Exception)' "$dir.log" || true
    tail -30 "$dir.log"
    fail "$what in $dir failed"
  }
}
same_bytes() {  # file names, in $t/one and $t/a-second-place
  local name
  for name in "$@"; do
    cmp -s "$t/one/$name" "$t/a-second-place/$name" ||
      fail "two builds give different $name"
  done
  (cd "$t/one" && sha256sum "$@")
}

debian() {
  local upstream
  upstream=$(dpkg-parsechangelog -l "$src/packaging/debian/changelog" -S Version)
  [[ ${upstream%-*} == "$version" ]] ||
    fail "packaging/debian/changelog is at $upstream, the project at $version"
  local arch
  arch=$(dpkg --print-architecture)
  local deb=rilk_${version}-1_$arch.deb dbgsym=rilk-dbgsym_${version}-1_$arch.deb
  local changes=rilk_${version}-1_$arch.changes
  debian_build() {  # dir, uid, DEB_BUILD_OPTIONS
    local dir=$1
    mkdir -p "$dir/rilk-$version"
    git -C "$src" archive HEAD | tar -x -C "$dir/rilk-$version"
    cp -r "$src/packaging/debian" "$dir/rilk-$version/debian"
    in_place "$dir" "$2"
    cwd=rilk-$version built "$dir" "$2" dpkg-buildpackage \
      env DEB_BUILD_OPTIONS="$3" dpkg-buildpackage -us -uc -b
    local file
    for file in "$deb" "$dbgsym" "$changes"; do
      [[ -f $dir/$file ]] || fail "no $file; made: $(ls "$dir")"
    done
  }
  debian_build "$t/one" "${uids[0]}" parallel=4
  grep -E '^[0-9]+% tests passed' "$t/one.log" ||
    fail "the build ran no tests"

  # Errors and warnings fail; the rest is shown.
  local report
  report=$(TMPDIR=$t/tmp lintian -I --pedantic "$t/one/$changes" 2>/dev/null || true)
  echo "lintian -I --pedantic:"
  echo "${report:-(nothing)}"
  ! grep -E '^[EW]: ' <<<"$report" >/dev/null || fail "lintian reports errors or warnings"

  # The autopkgtest, against the rilk of the .deb.
  dpkg-deb -x "$t/one/$deb" "$t/installed"
  mkdir "$t/autopkgtest"
  (cd "$t/one/rilk-$version" && RILK_TEST_BINARY=$t/installed/usr/bin/rilk \
    AUTOPKGTEST_TMP=$t/autopkgtest debian/tests/e2e) >"$t/autopkgtest.log" 2>&1 ||
    { tail -60 "$t/autopkgtest.log"; fail "the autopkgtest failed"; }
  echo "autopkgtest: $(grep -E '^[0-9]+% tests passed' "$t/autopkgtest.log")"

  debian_build "$t/a-second-place" "${uids[1]}" parallel=4,nocheck
  same_bytes "$deb" "$dbgsym"
}

rpm_spec() {
  local spec=$src/packaging/rpm/rilk.spec
  local spec_version
  spec_version=$(rpmspec -q --srpm --qf '%{VERSION}' "$spec" 2>/dev/null)
  [[ $spec_version == "$version" ]] ||
    fail "packaging/rpm/rilk.spec is at $spec_version, the project at $version"
  local own_macros=
  [[ -n $(rpm --eval '%{?cmake_build}') ]] || own_macros=1
  # What a distribution's build service sets for reproducible packages.
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
  local reproducible=(--define "use_source_date_epoch_as_buildtime 1"
    --define "clamp_mtime_to_source_date_epoch 1" --define "_buildhost build")
  rpm_build() {  # dir, uid, rpmbuild options...
    local dir=$1 uid=$2
    shift 2
    mkdir -p "$dir/top/SOURCES"
    git -C "$src" archive --prefix="rilk-$version/" HEAD |
      gzip -n >"$dir/top/SOURCES/rilk-$version.tar.gz"
    cp "$spec" "$dir/top/rilk.spec"
    # The builder reads a copy, wherever the clone lies (a home of mode 700,
    # a mktemp -d directory).
    local macros=()
    if [[ -n $own_macros ]]; then
      cp "$here/cmake.macros" "$dir/top/cmake.macros"
      macros=(--load "$dir/top/cmake.macros")
    fi
    in_place "$dir" "$uid"
    # The build requirements are not in this rpm's database.
    built "$dir" "$uid" rpmbuild rpmbuild -bb --nodeps \
      --define "_topdir $dir/top" --define "_tmppath $dir/tmp" \
      --define "_smp_mflags -j4" "${macros[@]}" "${reproducible[@]}" "$@" \
      "$dir/top/rilk.spec"
  }
  rpm_build "$t/one" "${uids[0]}"
  grep -E '^[0-9]+% tests passed' "$t/one.log" || fail "the build ran no tests"
  local rpm
  rpm=$(cd "$t/one/top/RPMS" && find . -name "rilk-$version-1*.rpm" ! -name '*debug*')
  [[ -n $rpm ]] || fail "no rilk-$version-1 RPM; made: $(find "$t/one/top/RPMS" -type f)"

  # Errors fail, but for those of the distribution's build service: the
  # signature, the Packager tag it sets, and the Group tag that Fedora has
  # dropped.
  local report
  report=$(HOME=$t/one/home rpmlint "$t/one/top/RPMS/$rpm" 2>&1 || true)
  echo "rpmlint:"
  echo "$report"
  local errors
  errors=$(grep -E ': E: ' <<<"$report" |
    grep -vE ': E: (no-signature|no-packager-tag|no-group-tag)( |$)' || true)
  [[ -z $errors ]] || fail "rpmlint reports:"$'\n'"$errors"

  rpm_build "$t/a-second-place" "${uids[1]}" --nocheck
  same_bytes "top/RPMS/$rpm"
}

echo "builds as uids ${uids[*]}"
case $format in
  debian) debian ;;
  rpm) rpm_spec ;;
esac
echo PASS
