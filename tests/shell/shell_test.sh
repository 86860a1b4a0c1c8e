#!/usr/bin/env bash
# Drives a real interactive shell with the rilk integration sourced, in a
# tmux pane, under a crafted home: rilk finds its home in the user database,
# so the shell runs in a user and mount namespace where /etc/passwd names a
# temporary directory as root's home. HOME points elsewhere on purpose.
#
#   shell_test.sh SHELL RILK SOURCE_DIR
#
# SHELL is bash, zsh or fish. Exit status 77 means a needed tool is missing.
set -euo pipefail

sh_name=$1
rilk=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
src=$3

skip() {
  echo "SKIP: $*"
  exit 77
}
for tool in "$sh_name" tmux unshare sqlite3 od; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
unshare -rm true 2>/dev/null || skip "user namespaces are not available"
sh_path=$(command -v "$sh_name")

t=$(mktemp -d)
t=$(cd "$t" && pwd -P)
sessions=0
sock=$t/tmux.0.sock
cleanup() {
  tmux -S "$sock" kill-server 2>/dev/null || true
  rm -rf "$t"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($sh_name): $*" >&2
  if [[ -S $sock ]]; then
    echo "--- terminal ---" >&2
    tmux -S "$sock" capture-pane -p -J -S - -t t >&2 || true
  fi
  exit 1
}

mkdir -p "$t/home" "$t/envhome" "$t/bin" "$t/work" "$t/names"
# Every rilk the shell starts goes through this wrapper, which counts calls.
cat >"$t/bin/rilk" <<EOF
#!/bin/sh
echo "\$*" >>"$t/calls"
exec "$rilk" "\$@"
EOF
chmod +x "$t/bin/rilk"
echo 'passwd: files' >"$t/nsswitch.conf"
printf 'set -g remain-on-exit on\n' >"$t/tmux.conf"

# The per-shell rc file: a plain prompt, and a prompt hook of the user's own
# that writes, for prompt number N, p/N.s (the last status), p/N.d (the
# working directory) and last p/N.ok. rilk's hook must keep it working.
mkdir -p "$t/p" "$t/zdot"
case $sh_name in
  bash)
    rc=$t/bashrc
    cat >"$rc" <<'EOF'
PS1='$ '
__mark='__s=$?; __n=$((__n + 1)); printf %s "$__s" >"$T/p/$__n.s"
printf %s "$PWD" >"$T/p/$__n.d"; : >"$T/p/$__n.ok"'
# A failing home also tries the array form of PROMPT_COMMAND.
if [[ $FORM == array ]]; then PROMPT_COMMAND=("$__mark"); else PROMPT_COMMAND=$__mark; fi
source "$SRC/shell/rilk.bash"
EOF
    cmd=("$sh_path" --noprofile --rcfile "$rc" -i)
    ;;
  zsh)
    cat >"$t/zdot/.zshrc" <<'EOF'
PS1='$ '
__mark() {
  local s=$?
  (( ++__n ))
  print -rn -- $s >$T/p/$__n.s
  print -rn -- $PWD >$T/p/$__n.d
  : >$T/p/$__n.ok
}
precmd_functions+=(__mark)
source $SRC/shell/rilk.zsh
EOF
    cmd=("$sh_path" -d -i)
    ;;
  fish)
    rc=$t/rc.fish
    cat >"$rc" <<'EOF'
set -g fish_greeting
function fish_prompt
    printf '$ '
end
set -g __n 0
function __mark --on-event fish_prompt
    set -l s $status
    set -g __n (math $__n + 1)
    printf %s $s >$T/p/$__n.s
    printf %s $PWD >$T/p/$__n.d
    true >$T/p/$__n.ok
end
source $SRC/shell/rilk.fish
EOF
    cmd=("$sh_path" --no-config -i -C "source $rc")
    ;;
  *) fail "unknown shell" ;;
esac

# start HOME_FOR_RILK FORM: starts the shell in $t/work, with the user
# database naming HOME_FOR_RILK as the home directory.
start() {
  printf 'root:x:0:0:root:%s:/bin/sh\n' "$1" >"$t/passwd"
  {
    echo '#!/bin/sh'
    echo "mount --bind '$t/passwd' /etc/passwd || exit 1"
    echo "mount --bind '$t/nsswitch.conf' /etc/nsswitch.conf || exit 1"
    echo "cd '$t/work' || exit 1"
    printf 'exec env -i TERM="$TERM" LANG=C.UTF-8 HOME=%q ZDOTDIR=%q' \
      "$t/envhome" "$t/zdot"
    printf ' PATH=%q T=%q SRC=%q FORM=%q' "$t/bin:/usr/bin:/bin" "$t" "$src" "$2"
    printf ' %q' "${cmd[@]}"
    echo
  } >"$t/launch"
  chmod +x "$t/launch"
  rm -f "$t"/p/* "$t/calls"
  # A fresh server each time: a new client could reach one still going down.
  sessions=$((sessions + 1))
  sock=$t/tmux.$sessions.sock
  tmux -S "$sock" -f "$t/tmux.conf" new-session -d -s t -x 120 -y 40 \
    unshare -rm "$t/launch"
  prompt=0
  wait_prompt
}

stop() {
  tmux -S "$sock" kill-server 2>/dev/null || true
}

# Waits for the next prompt and sets status and dir from its files.
wait_prompt() {
  local i
  prompt=$((prompt + 1))
  for ((i = 0; i < 400; i++)); do
    if [[ -e $t/p/$prompt.ok ]]; then
      status=$(<"$t/p/$prompt.s")
      dir=$(cat "$t/p/$prompt.d"; printf x)
      dir=${dir%x}
      return
    fi
    sleep 0.05
  done
  fail "prompt $prompt never came"
}

screen() {
  tmux -S "$sock" capture-pane -p -J -S - -t t
}

wait_screen() {
  local i
  for ((i = 0; i < 400; i++)); do
    [[ $(screen) == *"$1"* ]] && return
    sleep 0.05
  done
  fail "'$1' never appeared"
}

# run LINE: types LINE and Return, and waits for the next prompt.
run() {
  [[ -z $1 ]] || tmux -S "$sock" send-keys -t t -l "$1"
  tmux -S "$sock" send-keys -t t Enter
  wait_prompt
}

# Starts the jump command on a clean screen and waits for the picker.
jump() {
  tmux -S "$sock" send-keys -t t -R
  tmux -S "$sock" clear-history -t t
  tmux -S "$sock" send-keys -t t -l rj
  tmux -S "$sock" send-keys -t t Enter
  wait_screen "Pick a directory"
}

keys() {
  tmux -S "$sock" send-keys -t t "$@"
}

hex() {
  printf %s "$1" | od -An -v -tx1 | tr -d ' \n'
}

db=$t/home/.rilk.db
# seed ENTRY: leaves the database with three rows, newest first: one that
# the list leaves out, a filler that comes first, and ENTRY second.
seed() {
  sqlite3 "$db" "DELETE FROM dirs; INSERT INTO dirs VALUES
    ('/newest', '2999-01-01 00:00:03'),
    ('/filler', '2999-01-01 00:00:02'),
    (CAST(X'$(hex "$1")' AS TEXT), '2999-01-01 00:00:01');"
}

count() {  # count HAYSTACK NEEDLE
  local s=$1 n=0
  while [[ $s == *"$2"* ]]; do
    s=${s#*"$2"}
    n=$((n + 1))
  done
  echo "$n"
}

# Recording: the start directory and three more are recorded, and rilk runs
# only at a change of directory.
start "$t/home" string
mkdir "$t/work/one" "$t/work/two words" "$t/work/three"
run "cd one"
run "cd '../two words'"
run ""
run "cd ../three"
run ""
[[ $dir == "$t/work/three" ]] || fail "cd went to $dir"
rows=$(sqlite3 "$db" "SELECT dir FROM dirs ORDER BY dir")
want=$(printf '%s\n' "$t/work" "$t/work/one" "$t/work/three" "$t/work/two words")
[[ $rows == "$want" ]] || fail "recorded rows: $rows"
calls=$(grep -c -- -add "$t/calls")
((calls == 4)) || fail "rilk -add ran $calls times for 4 directories"
run "false"
[[ $status == 1 ]] || fail "the prompt saw status $status after false"

# Jumping: each entry is chosen with Down and Return from the jump command
# started in $t/names, and the shell must end up in exactly that directory.
# "-lead" is stored relative, so that cd sees the leading "-" itself.
names=(
  "plain"
  "two words"
  "-lead"
  "g*[ab]?"
  $'trailing newline\n'
  $'it\'s "q" \\ $HOME \t\x01'
)
for name in "${names[@]}"; do
  mkdir "$t/names/$name"
  entry=$t/names/$name
  [[ $name == -lead ]] && entry=$name
  seed "$entry"
  run "cd '$t/names'"
  jump
  keys Down Enter
  wait_prompt
  [[ $status == 0 ]] || fail "jump to '$name' returned $status"
  [[ $dir == "$t/names/$name" ]] || fail "jump to '$name' went to '$dir'"
done

# Ctrl-C and Ctrl-D in the picker: no change, no word, status 1.
seed "$t/names/plain"
run "cd '$t/work'"
for key in C-c C-d; do
  jump
  keys "$key"
  wait_prompt
  [[ $status == 1 ]] || fail "$key: the jump returned $status"
  [[ $dir == "$t/work" ]] || fail "$key: the shell went to $dir"
  [[ $(screen) != *panic* ]] || fail "$key: the jump printed a report"
done
stop

# A failing rilk (the home directory does not exist): the recording report
# comes once over several directories, the prompt keeps working, and the
# jump command prints its report and returns rilk's status.
start "$t/missing" array
run "cd one"
run "cd ../three"
run "false"
[[ $status == 1 ]] || fail "failing home: the prompt saw status $status"
[[ $dir == "$t/work/three" ]] || fail "failing home: cd went to $dir"
tmux -S "$sock" send-keys -t t -l rj
tmux -S "$sock" send-keys -t t Enter
wait_prompt
[[ $status == 2 ]] || fail "failing home: the jump returned $status"
report="panic: unable to open database file: no such file or directory"
n=$(count "$(screen)" "$report")
((n == 2)) || fail "failing home: the report was shown $n times, not once for recording and once for the jump"
stop
echo "PASS ($sh_name)"
