#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree, checks its
# name, control fields and file list, installs it into a scratch dpkg root,
# runs the installed binary, and removes the package again.
#   package_test.sh BUILD_DIR
# Exit status 77 means a needed tool is missing.
set -euo pipefail
build=$1
# dpkg looks for its helpers (ldconfig among them) in the sbin directories.
export PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin

# dpkg will not touch even a scratch root for an ordinary user.
if ((EUID != 0)); then
  echo "SKIP: installing into a dpkg root needs root"
  exit 77
fi

for tool in cpack dpkg dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$t/out" >"$t/cpack.log" 2>&1 ||
  { cat "$t/cpack.log"; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
deb=$t/out/rilk_0.1.0_${arch}.deb
[[ -f $deb ]] || fail "no $(basename "$deb"); made: $(ls "$t/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == rilk ]] || fail "Package: $(field Package)"
[[ $(field Version) == 0.1.0 ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
[[ $depends =~ (^|, )libsqlite3-0( |,|$) ]] || fail "Depends: $depends"
[[ $depends =~ (^|, )libc6( |,|$) ]] || fail "Depends: $depends"

# Regular files with their modes and owners; directories are left out.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort -k3)
want="-rwxr-xr-x root/root ./usr/bin/rilk
-rw-r--r-- root/root ./usr/share/doc/rilk/copyright
-rw-r--r-- root/root ./usr/share/man/man1/rilk.1
-rw-r--r-- root/root ./usr/share/rilk/rilk.bash
-rw-r--r-- root/root ./usr/share/rilk/rilk.elv
-rw-r--r-- root/root ./usr/share/rilk/rilk.fish
-rw-r--r-- root/root ./usr/share/rilk/rilk.sh
-rw-r--r-- root/root ./usr/share/rilk/rilk.xsh
-rw-r--r-- root/root ./usr/share/rilk/rilk.zsh"
[[ $files == "$want" ]] || fail "files in the package:"$'\n'"$files"

# A scratch root with an empty dpkg database: install, run, remove.
root=$t/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
dpkg_root() {
  # The scratch database knows no other package, so dependencies are
  # checked above instead.
  dpkg --root="$root" --log=/dev/null --force-depends --force-script-chrootless "$@"
}
dpkg_root -i "$deb" >"$t/dpkg.log" 2>&1 || { cat "$t/dpkg.log"; fail "dpkg -i failed"; }
[[ -x $root/usr/bin/rilk ]] || fail "dpkg -i installed no binary"

# The usage text names the program as invoked; it proves the binary loads.
status=0
"$root/usr/bin/rilk" -h 2>"$t/usage" || status=$?
((status == 2)) || fail "rilk -h exited $status"
printf 'Usage of %s:\n  -add\n    \taddition mode\n' "$root/usr/bin/rilk" | cmp -s - "$t/usage" ||
  fail "rilk -h wrote: $(cat "$t/usage")"

# One recording under a crafted home, where the system allows namespaces.
if unshare -rm true 2>/dev/null; then
  mkdir "$t/home"
  printf 'root:x:0:0:root:%s:/bin/sh\n' "$t/home" >"$t/passwd"
  echo 'passwd: files' >"$t/nsswitch.conf"
  unshare -rm sh -c 'mount --bind "$1/passwd" /etc/passwd &&
    mount --bind "$1/nsswitch.conf" /etc/nsswitch.conf &&
    cd "$1/home" && exec "$2" -add' sh "$t" "$root/usr/bin/rilk" ||
    fail "the installed rilk -add failed"
  if command -v sqlite3 >/dev/null; then
    rows=$(sqlite3 "$t/home/.rilk.db" 'SELECT dir FROM dirs')
    [[ $rows == "$t/home" ]] || fail "recorded: $rows"
  fi
fi

dpkg_root -r rilk >"$t/dpkg.log" 2>&1 || { cat "$t/dpkg.log"; fail "dpkg -r failed"; }
left=$(cd "$root" && find usr -type f 2>/dev/null || true)
[[ -z $left ]] || fail "dpkg -r left: $left"
echo PASS
