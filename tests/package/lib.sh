# Shared by the package tests; sourced, not run.
# Exit status 77 (skip) names the missing tool on one line.

# dpkg and rpm look for their helpers (ldconfig among them) in sbin.
export PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

skip() {
  echo "SKIP: $*"
  exit 77
}

need() {  # tools...
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
}

# need_packages TREE: skips with make_packages.sh's reason when it made none.
need_packages() {
  [[ ! -f $1/skipped ]] || skip "no packages: $(cat "$1/skipped")"
}

# rpm keeps a database in ~/.rpmdb and lintian leaves work files in the
# temporary directory: each test gets a home and a temporary directory of
# its own, removed however it ends, so that it leaves nothing behind.
own=$(mktemp -d "${TMPDIR:-/tmp}/rilk-package.XXXXXX")
trap 'rm -rf "$own"' EXIT
export HOME=$own/home TMPDIR=$own/tmp
mkdir "$HOME" "$TMPDIR"

# A scratch directory for the test, removed with the rest.
scratch() {
  t=$(mktemp -d "$TMPDIR/scratch.XXXXXX")
}

# check_payload LISTING [EXTRA...]: LISTING holds the package's regular
# files, "MODE OWNER PATH" a line, PATH relative to the install prefix.
# Every file rilk installs must be there, and nothing else: the shell files
# may grow.
# EXTRA names further files that must be there. The program is executable,
# the rest only readable; with $owner set, every file belongs to it.
check_payload() {
  local listing=$1
  shift
  local allowed='bin/rilk|share/man/man1/rilk\.1\.gz'
  allowed+='|share/doc/rilk/(copyright|changelog\.gz)|share/rilk/[^/]+'
  allowed+='|share/bash-completion/completions/rilk'
  allowed+='|share/zsh/(site-functions|vendor-completions)/_rilk'
  allowed+='|share/fish/vendor_completions\.d/rilk\.fish'
  local want
  for want in "$@"; do
    allowed+="|${want//./\\.}"
  done
  local mode owner path
  while read -r mode owner path; do
    [[ $path =~ ^($allowed)$ ]] || fail "unexpected file in the package: $path"
    if [[ $path == bin/rilk ]]; then
      [[ $mode == -rwxr-xr-x ]] || fail "$path has mode $mode"
    else
      [[ $mode == -rw-r--r-- ]] || fail "$path has mode $mode"
    fi
    [[ -z ${want_owner:-} || $owner == "$want_owner" ]] ||
      fail "$path belongs to $owner"
  done <"$listing"
  for want in bin/rilk share/man/man1/rilk.1.gz share/doc/rilk/copyright \
    share/doc/rilk/changelog.gz share/rilk/rilk.bash share/rilk/rilk.zsh \
    share/rilk/rilk.fish share/rilk/rilk.sh share/rilk/rilk.tcsh \
    share/rilk/rilk.elv share/rilk/rilk.xsh share/rilk/rilk.nu \
    share/bash-completion/completions/rilk \
    share/fish/vendor_completions.d/rilk.fish "$@"; do
    grep -qE " $want\$" "$listing" || fail "$want is not in the package"
  done
  # _rilk once, in the one directory that the tree was configured for.
  local zsh
  zsh=$(grep -cE ' share/zsh/[^/]+/_rilk$' "$listing" || true)
  ((zsh == 1)) || fail "_rilk is in the package $zsh times"
}

# check_installed DIR PREFIX: the files installed in DIR were configured
# for PREFIX: the man page's FILES names the shell files there. And the
# installed rilk runs.
check_installed() {
  local dir=$1 prefix=$2
  local page
  page=$(gzip -dc "$dir/share/man/man1/rilk.1.gz") ||
    fail "the man page does not unpack"
  [[ $page == *".It Pa $prefix/share/rilk/rilk.bash"* ]] ||
    fail "the man page's FILES does not name $prefix/share/rilk"
  local status=0
  "$dir/bin/rilk" -h 2>"$t/usage" || status=$?
  ((status == 2)) || fail "the installed rilk -h exited $status"
  # The usage text names the program as invoked; it proves the binary loads.
  printf 'Usage of %s:\n  -add\n    \taddition mode\n' "$dir/bin/rilk" |
    cmp -s - "$t/usage" || fail "the installed rilk -h wrote: $(cat "$t/usage")"
}
