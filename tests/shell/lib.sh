# shellcheck shell=bash
# What the shell tests share, sourced by each after `set -euo pipefail`:
# skipping, a scratch directory with a tmux server on its own socket (both
# gone at exit), a failure report that shows the terminal, polling, and the
# sandbox the tests that run rilk need.
#
# rilk takes its home from the user database, never from HOME, so a shell
# that runs rilk is started in a user and mount namespace (`unshare -rm`)
# where a temporary passwd file, bind-mounted on /etc/passwd, names a
# temporary directory as root's home, and nsswitch.conf says
# "passwd: files" so that the lookup reads it.
#
# The test sets label, the name in its FAIL line, and may set pane_opts,
# more options for capture-pane (-J -S - for every line since the start,
# wrapped lines joined).
pane_opts=()

# skip REASON: exit status 77, which ctest counts as skipped.
skip() {
  echo "SKIP: $*"
  exit 77
}

# need TOOL...: skips unless every TOOL is on PATH.
need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
}

need_userns() {
  unshare -rm true 2>/dev/null || skip "user namespaces are not available"
}

# make_scratch: sets t to a new temporary directory, by its physical path,
# and sock to the socket of the test's tmux server; the server, every
# process started in its panes, and the directory go at exit. tmux.conf keeps a pane open after its program ends,
# so that a failure can still show it, and runs a pane's command line with
# sh, not with the user's login shell (which may be nologin).
make_scratch() {
  t=$(mktemp -d)
  t=$(cd "$t" && pwd -P)
  sock=$t/tmux.sock
  trap cleanup EXIT
  printf 'set -g remain-on-exit on\nset -g default-shell /bin/sh\n' \
    >"$t/tmux.conf"
}

cleanup() {
  local status=$?
  end_panes || status=1
  # A shell going down may still write its history into the home while the
  # first removal runs; the second one takes what it wrote.
  rm -rf "$t" 2>/dev/null || { sleep 0.5; rm -rf "$t"; }
  exit "$status"
}

# The sessions of the panes started so far: tmux starts each pane's
# program as the leader of a session of its own, and everything the test
# started in a pane (the shell, rilk, the subshells) stays in it.
pane_sessions=()

# pane_processes: the processes still in the panes' sessions, but the dead
# ones, "PID STATE" a line.
pane_processes() {
  local stat line rest fields
  ((${#pane_sessions[@]} > 0)) || return 0
  local sessions=" ${pane_sessions[*]} "
  for stat in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$stat" || continue
    # After the command's name, in parentheses: state, parent, group,
    # session.
    rest=${line##*) }
    read -ra fields <<<"$rest"
    [[ ${fields[0]} != [ZX] && $sessions == *" ${fields[3]} "* ]] || continue
    stat=${stat#/proc/}
    echo "${stat%/stat} ${fields[0]}"
  done
}

# end_panes: ends the tmux server, then every process still in its panes'
# sessions (a shell that ignores the hang-up, a stopped job), again and
# again, so that a child forked meanwhile goes too; fails, with what is
# left, when they would not go.
end_panes() {
  tmux -S "$sock" kill-server 2>/dev/null || true
  poll 20 no_pane_processes && return 0
  local i left pid state
  # A killed process can take a while to go on a loaded machine.
  for ((i = 0; i < 200; i++)); do
    left=$(pane_processes)
    [[ -n $left ]] || return 0
    while read -r pid state; do
      kill -KILL "$pid" 2>/dev/null || true
    done <<<"$left"
    sleep 0.05
  done
  echo "FAIL ($label): processes left running: $(tr '\n' ' ' <<<"$left")" >&2
  return 1
}
no_pane_processes() { [[ -z $(pane_processes) ]]; }

# pane_text: the text of the test's pane.
pane_text() {
  tmux -S "$sock" capture-pane -p "${pane_opts[@]}" -t t
}

# fail MESSAGE: reports the failure with the terminal, and exits 1.
fail() {
  echo "FAIL ($label): $*" >&2
  if [[ -S $sock ]]; then
    echo "--- terminal ---" >&2
    pane_text >&2 || true
  fi
  exit 1
}

# new_pane WIDTH HEIGHT ARG...: starts the tmux server on sock with one
# pane of that size, named t; ARG... are new-session's own (the command).
new_pane() {
  tmux -S "$sock" -f "$t/tmux.conf" new-session -d -s t -x "$1" -y "$2" \
    "${@:3}"
  pane_sessions+=("$(tmux -S "$sock" display -p -t t '#{pane_pid}')")
}

keys() {
  tmux -S "$sock" send-keys -t t "$@"
}

# poll TRIES CHECK...: runs CHECK every 50 ms until it succeeds, at most
# TRIES times; fails when it never does. (A bare return would give, in the
# exit trap, the status of the command that made the script exit.)
poll() {
  local i
  for ((i = 0; i < $1; i++)); do
    "${@:2}" && return 0
    sleep 0.05
  done
  return 1
}

# make_sandbox: the files for a shell run under the crafted home, below t:
# home (the home the passwd file names unless the test writes another),
# envhome (HOME, on purpose elsewhere), zdot (ZDOTDIR), work (where the
# shell starts), nsswitch.conf, and bin/rilk, a wrapper of $rilk that
# appends the arguments of every call to calls.
make_sandbox() {
  mkdir -p "$t/home" "$t/envhome" "$t/bin" "$t/work" "$t/zdot"
  cat >"$t/bin/rilk" <<EOF
#!/bin/sh
echo "\$*" >>"$t/calls"
exec "$rilk" "\$@"
EOF
  chmod +x "$t/bin/rilk"
  echo 'passwd: files' >"$t/nsswitch.conf"
}

# write_passwd HOME: the passwd file, whose only user, root, has HOME.
write_passwd() {
  printf 'root:x:0:0:root:%s:/bin/sh\n' "$1" >"$t/passwd"
}

# start_sandboxed WIDTH HEIGHT: starts cmd in a new pane, in the namespace
# with the passwd and nsswitch.conf files mounted, in work, with a clean
# environment: TERM, LANG, HOME, ZDOTDIR, PATH (bin first), T (the scratch
# directory) and SRC (the source tree).
start_sandboxed() {
  {
    echo '#!/bin/sh'
    echo "mount --bind '$t/passwd' /etc/passwd || exit 1"
    echo "mount --bind '$t/nsswitch.conf' /etc/nsswitch.conf || exit 1"
    echo "cd '$t/work' || exit 1"
    printf 'exec env -i TERM="$TERM" LANG=C.UTF-8 HOME=%q ZDOTDIR=%q' \
      "$t/envhome" "$t/zdot"
    printf ' PATH=%q T=%q SRC=%q' "$t/bin:/usr/bin:/bin" "$t" "$src"
    printf ' %q' "${cmd[@]}"
    echo
  } >"$t/launch"
  chmod +x "$t/launch"
  new_pane "$1" "$2" unshare -rm "$t/launch"
}

# find_nu: puts first on PATH the directory of the real nushell binary
# from the npm package: installed globally (as root) or by scripts/setup
# into build/npm of the source tree $src. Its `nu` on PATH is a node
# launcher that stands between nushell and the terminal.
find_nu() {
  local nu root
  root=$(npm root -g 2>/dev/null) || root=/usr/lib/node_modules
  for nu in "$src"/build/npm/node_modules/@nushell/*/bin/nu \
    "$src"/build/npm/node_modules/nushell/node_modules/@nushell/*/bin/nu \
    "$root"/nushell/node_modules/@nushell/*/bin/nu; do
    if [[ -x $nu ]]; then
      PATH=${nu%/*}:$PATH
      return
    fi
  done
}
