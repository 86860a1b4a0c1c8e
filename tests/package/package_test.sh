#!/usr/bin/env bash
# Checks the .deb or the RPM that make_packages.sh made: its metadata, its
# dependencies and its files; then, in a scratch root with an empty package
# database, installs the older release, records a directory with it,
# upgrades to this one, runs it, and removes it. The package must leave
# nothing behind, and neither the upgrade nor the removal may touch the
# user's ~/.rilk.db (a home inside the scratch root).
#   package_test.sh deb|rpm TREE VERSION
# Everything after the checks of the file runs in a user and mount
# namespace, as its root, with a passwd file that gives root that home.
set -euo pipefail
format=$1 tree=$2 version=$3
. "$(dirname "$0")/lib.sh"
need_packages "$tree"

case $format in
  deb)
    need dpkg dpkg-deb
    arch=$(dpkg --print-architecture)
    pkg=$tree/out/rilk_${version}_$arch.deb
    old=$tree/old/rilk_0.0.1_$arch.deb
    ;;
  rpm)
    need rpm rpmbuild
    arch=$(rpm --eval '%{_arch}')
    pkg=$tree/out/rilk-$version-1.$arch.rpm
    old=$tree/old/rilk-0.0.1-1.$arch.rpm
    ;;
  *) fail "no such format: $format" ;;
esac

# --- The package manager in the scratch root ---------------------------------

dpkg_root() {
  # The scratch database knows no other package, so dependencies are
  # checked from the package file instead.
  dpkg --root="$root" --log=/dev/null --force-depends \
    --force-script-chrootless "$@"
}

# Debian's rpm keeps its database in the home directory unless told.
rpm_root() {
  rpm --root "$root" --dbpath /var/lib/rpm "$@"
}

pm_init() {
  case $format in
    deb)
      mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
      : >"$root/var/lib/dpkg/status"
      : >"$root/var/lib/dpkg/available"
      ;;
    rpm) rpm_root --initdb ;;
  esac
}

pm_install() {  # package file
  case $format in
    deb) dpkg_root -i "$1" ;;
    rpm) rpm_root --nodeps -i "$1" ;;
  esac
}

pm_upgrade() {  # package file of a newer release
  case $format in
    deb) dpkg_root -i "$1" ;;
    rpm) rpm_root --nodeps -U "$1" ;;
  esac
}

pm_version() {
  case $format in
    deb) dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Version}' rilk ;;
    rpm) rpm_root -q --qf '%{VERSION}' rilk ;;
  esac
}

pm_remove() {
  case $format in
    deb) dpkg_root --purge rilk ;;
    rpm) rpm_root -e rilk ;;
  esac
}

# --- Inside the namespace -----------------------------------------------------

# Runs a step, showing its output only when it fails.
step() {  # what, command...
  local what=$1
  shift
  "$@" >"$t/step.log" 2>&1 || { cat "$t/step.log"; fail "$what failed"; }
}

db_state() {
  sha256sum <"$home/.rilk.db"
  stat -c '%s %y %a' "$home/.rilk.db"
}

inside() {
  mount --bind "$t/passwd" /etc/passwd
  mount --bind "$t/nsswitch.conf" /etc/nsswitch.conf
  step "making the scratch database" pm_init

  step "installing 0.0.1" pm_install "$old"
  [[ $(pm_version) == 0.0.1 ]] || fail "installed: $(pm_version)"
  (cd "$home" && "$root/usr/bin/rilk" -add) ||
    fail "the installed rilk -add failed"
  [[ -f $home/.rilk.db ]] || fail "rilk -add made no ~/.rilk.db"
  local before
  before=$(db_state)

  step "upgrading to $version" pm_upgrade "$pkg"
  [[ $(pm_version) == "$version" ]] || fail "upgraded to: $(pm_version)"
  [[ $(db_state) == "$before" ]] || fail "the upgrade changed ~/.rilk.db"
  check_installed "$root/usr" /usr
  mkdir "$home/work"
  (cd "$home/work" && "$root/usr/bin/rilk" -add) ||
    fail "the upgraded rilk -add failed"
  if command -v sqlite3 >/dev/null; then
    local rows
    rows=$(sqlite3 "$home/.rilk.db" 'SELECT dir FROM dirs ORDER BY dir')
    [[ $rows == "$home"$'\n'"$home/work" ]] || fail "recorded: $rows"
  fi
  before=$(db_state)

  step "removing" pm_remove
  [[ $(db_state) == "$before" ]] || fail "the removal changed ~/.rilk.db"
  local left
  left=$(cd "$root" && find . -path ./var -prune -o -path ./home -prune -o \
    ! -type d -print)
  [[ -z $left ]] || fail "the removal left: $left"
  for dir in usr/share/rilk usr/share/doc/rilk; do
    [[ ! -e $root/$dir ]] || fail "the removal left $dir"
  done
}

if [[ ${4:-} == --inside ]]; then
  t=$5 root=$5/root home=$5/root/home/user
  inside
  exit 0
fi

# --- Outside: the package file ---------------------------------------------

for file in "$pkg" "$old"; do
  [[ -f $file ]] || fail "no $(basename "$file"); made: $(ls "$(dirname "$file")")"
done
unshare -rm true 2>/dev/null || skip "no user namespace (unshare -rm)"
scratch

# The files, as "MODE OWNER PATH" under the prefix, and the libraries
# that the package depends on, one a line.
case $format in
  deb)
    field() { dpkg-deb -f "$pkg" "$1"; }
    [[ $(field Package) == rilk ]] || fail "Package: $(field Package)"
    [[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
    [[ $(field Architecture) == "$arch" ]] ||
      fail "Architecture: $(field Architecture)"
    dpkg-deb -c "$pkg" | awk '$1 !~ /^d/ { sub("^\\./usr/", "", $6); print $1, $2, $6 }' \
      >"$t/files"
    field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' >"$t/depends"
    libraries='libc6|libsqlite3-0'
    ;;
  rpm)
    [[ $(rpm -qp --qf '%{NAME} %{VERSION}' "$pkg") == "rilk $version" ]] ||
      fail "the RPM is $(rpm -qp --qf '%{NAME} %{VERSION}' "$pkg")"
    rpm -qp --qf '[%{FILEMODES:perms} %{FILEUSERNAME}/%{FILEGROUPNAME} %{FILENAMES}\n]' \
      "$pkg" | awk '$1 !~ /^d/ { sub("^/usr/", "", $3); print }' >"$t/files"
    # rpmlib() and rtld() name features of rpm and of the dynamic loader,
    # not packages.
    rpm -qRp "$pkg" | grep -vE '^(rpmlib|rtld)\(' | sed 's/[( ].*//' |
      sort -u >"$t/depends"
    libraries='libc\.so\.6|ld-linux[-a-z0-9_]*\.so\.[0-9]|libsqlite3\.so\.0'
    # Its own directories only, the licence marked as such, not
    # relocatable, and the changelog of CHANGELOG.
    owned=$(rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$pkg" |
      awk '$1 ~ /^d/ { print $2 }')
    [[ $owned == $'/usr/share/doc/rilk\n/usr/share/licenses/rilk\n/usr/share/rilk' ]] ||
      fail "the RPM owns the directories:"$'\n'"$owned"
    [[ $(rpm -qp --qf '[%{FILEFLAGS:fflags} %{FILENAMES}\n]' "$pkg" | grep '^l ') == \
      "l /usr/share/licenses/rilk/LICENSE" ]] || fail "LICENSE is not the %license"
    [[ -z $(rpm -qp --qf '%{PREFIXES}' "$pkg" | grep -v '(none)') ]] ||
      fail "the RPM is relocatable: $(rpm -qp --qf '%{PREFIXES}' "$pkg")"
    [[ $(rpm -qp --qf '%{URL}|%{SUMMARY}' "$pkg") == https://*'|'[A-Z]* ]] ||
      fail "URL and summary: $(rpm -qp --qf '%{URL}|%{SUMMARY}' "$pkg")"
    changelog=$(rpm -qp --changelog "$pkg")
    [[ $changelog == "* "*" <"*"> - $version-1"$'\n'"- First release."* ]] ||
      fail "the RPM's changelog: $changelog"
    extra=(share/licenses/rilk/LICENSE)
    ;;
esac
want_owner=root/root check_payload "$t/files" ${extra[@]+"${extra[@]}"}
unexpected=$(grep -vxE "$libraries" "$t/depends" || true)
[[ -z $unexpected ]] || fail "depends on: $unexpected"
grep -qE '^(libc6|libc\.so\.6)$' "$t/depends" || fail "no libc in: $(cat "$t/depends")"
grep -qE '^libsqlite3' "$t/depends" || fail "no SQLite in: $(cat "$t/depends")"

mkdir -p "$t/root/home/user"
printf 'root:x:0:0:root:%s:/bin/sh\n' "$t/root/home/user" >"$t/passwd"
echo 'passwd: files' >"$t/nsswitch.conf"
unshare -rm bash "$0" "$format" "$tree" "$version" --inside "$t"
echo PASS
