# shellcheck shell=bash
# The temporary home of the shell benchmarks, sourced by cd_cost.sh and
# prompt_cost.sh. rilk takes its home from the user database, so the runs
# happen in a user and mount namespace whose /etc/passwd, a bind-mounted
# temporary file, names a temporary directory as root's home.

# make_home RILK: checks RILK (the binary to measure), sets rilk to its
# absolute path and t to a temporary directory that goes at exit, holding
# home, bin/rilk (a link to rilk), a and b (two directories to change
# between), and the passwd and nsswitch.conf files.
make_home() {
  rilk=$1
  [[ -x $rilk ]] || { echo "no rilk binary at $rilk" >&2; exit 1; }
  rilk=$(cd "$(dirname "$rilk")" && pwd)/$(basename "$rilk")
  t=$(mktemp -d)
  trap 'rm -rf "$t"' EXIT
  mkdir -p "$t/home" "$t/bin" "$t/a" "$t/b"
  ln -s "$rilk" "$t/bin/rilk"
  printf 'root:x:0:0:root:%s:/bin/sh\n' "$t/home" >"$t/passwd"
  echo 'passwd: files' >"$t/nsswitch.conf"
}

# in_home COMMAND...: runs COMMAND in the namespace, with the passwd and
# nsswitch.conf files of t mounted.
in_home() {
  unshare -rm sh -c 'mount --bind "$1/passwd" /etc/passwd &&
    mount --bind "$1/nsswitch.conf" /etc/nsswitch.conf && shift &&
    exec "$@"' sh "$t" "$@"
}
