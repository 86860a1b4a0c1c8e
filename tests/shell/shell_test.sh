#!/usr/bin/env bash
# Drives a real interactive shell with the rilk integration sourced, in a
# tmux pane, under a crafted home: rilk finds its home in the user database,
# so the shell runs in a user and mount namespace where /etc/passwd names a
# temporary directory as root's home. HOME points elsewhere on purpose.
#
#   shell_test.sh SHELL RILK SOURCE_DIR
#
# SHELL names an adapter in shells/ beside this script, which says how the
# shell is started and how its commands are written; the behaviour checked
# here is the same for every shell. Exit status 77 means a needed tool is
# missing.
#
# The adapter sets:
#   shell        the program to run
#   line_fail    a command whose status is 1
#   pushd        1 when line_pushd and line_popd exist
#   autocd       1 when line_autocd exists
#   cdpath       0 when cd does not search CDPATH
#   cannot_hold  labels of names (see the table below) the shell cannot hold
#   line_back    the command back to the previous directory, empty if none
#   cancel_status  the status of the jump command after a cancel (1)
#   removed      0 when the shell runs nothing in a directory that has been
#                  removed (1)
# and defines:
#   write_rc FORM  writes the start-up file for FORM (plain, hostile or
#                  failing) and sets cmd, the command that starts the shell.
#                  The rc has a prompt hook of the user's own that appends
#                  the last status and the working directory, each ended by
#                  a NUL byte, to $T/log; hostile also sets CDPATH to
#                  $T/cdpath, RILK_JUMP to cdr and sources the file twice.
#   line_cd FILE, line_pushd FILE, line_popd, line_autocd NAME
#                  the text to type for each; FILE holds a directory name
#                  with every byte, NAME is a plain name in the current one.
#                  line_popd is popd and line_autocd NAME is NAME unless
#                  the adapter says otherwise; sh_dir_line writes the
#                  first two in the POSIX shells' language.
#   line_jump NAME (optional) the text that runs the jump command NAME.
#   line_wrap LINE (optional) LINE as typed; a shell without exit statuses
#                  wraps it to keep the status for the marker.
#   line_cancel_hostile NAME (optional) the jump command NAME to run for a
#                  cancel with the hostile rc, whose failure may end the
#                  shell.
#   check_hostile  (optional) checks, at the end of the hostile session,
#                  what the adapter's rc set up beside rilk's hook.
#   line_or_failed NAME (optional) the jump command NAME, then, when it
#                  fails, "failed" and its status printed as one line.
#                  The failing rc has errexit on where the shell has it.
#   line_reload FILE (optional) sets RILK_JUMP to the contents of FILE,
#                  every byte, and loads the integration again.
#   refused      more names than the common ones that RILK_JUMP may not
#                  take in this shell
#   script_line  (optional) the line that loads the integration, as a
#                  script writes it; with it, run_script and run_c (the
#                  commands that run a script and a -c text, defaults
#                  "$sh_path" and "$sh_path" -c), and noninteractive_setup
#                  (optional, what else the shell reads at start).
#   readonly_line (optional) makes __rilk_last_dir readonly; with it,
#                  run_interactive, the command of an interactive shell
#                  that reads its commands from standard input.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
adapter=$1
rilk=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
src=$3
# shellcheck source=lib.sh
source "$here/lib.sh"
label=$adapter
pane_opts=(-J -S -)

pushd=0 autocd=0 cdpath=1 cannot_hold=() line_back="cd -" cancel_status=1 removed=1
refused=() run_script=() run_c=()
line_jump() { echo "$1"; }
line_wrap() { echo "$1"; }
line_cancel_hostile() { echo "$1"; }
line_popd() { echo popd; }
line_autocd() { echo "$1"; }
# sh_dir_line COMMAND FILE: COMMAND run on the directory named in FILE, in
# the POSIX shells' language; the x keeps a trailing newline from the
# command substitution (quoted: the hostile rc has a global alias x).
sh_dir_line() { echo "d=\$(cat '$2'; printf 'x'); $1 \"\${d%x}\""; }
# shellcheck source=/dev/null
source "$here/shells/$adapter.sh"
need "$shell" tmux unshare sqlite3 od awk
need_userns
sh_path=$(command -v "$shell")
((${#run_script[@]})) || run_script=("$sh_path")
((${#run_c[@]})) || run_c=("$sh_path" -c)

make_scratch
sessions=0
make_sandbox
mkdir -p "$t/names" "$t/n" "$t/cdpath"

# start HOME_FOR_RILK FORM: starts the shell in $t/work, with the user
# database naming HOME_FOR_RILK as the home directory.
start() {
  write_rc "$2"
  jump_name=rj
  [[ $2 == hostile ]] && jump_name=cdr
  write_passwd "$1"
  rm -f "$t/log" "$t/calls"
  : >"$t/log"
  # A fresh server each time: a new client could reach one still going down.
  sessions=$((sessions + 1))
  sock=$t/tmux.$sessions.sock
  start_sandboxed 160 50
  prompt=0
  wait_prompt
}

# stop: ends the shell and everything it started, and checks that they
# have gone.
stop() {
  end_panes || exit 1
}

# Waits for the next prompt and sets status and dir from the user's hook.
wait_prompt() {
  prompt=$((prompt + 1))
  poll 400 prompt_logged ||
    fail "prompt $prompt never came (log: $(tr '\0' '|' <"$t/log"))"
}
prompt_logged() {
  local recs
  mapfile -d '' -t recs <"$t/log"
  ((${#recs[@]} >= 2 * prompt)) || return 1
  status=${recs[2 * prompt - 2]}
  dir=${recs[2 * prompt - 1]}
}

screen() { pane_text; }

wait_screen() {
  poll 400 screen_has "$1" || fail "'$1' never appeared"
}
screen_has() { [[ $(screen) == *"$1"* ]]; }

# run LINE: types LINE and Return, and waits for the next prompt.
run() {
  [[ -z $1 ]] || keys -l "$(line_wrap "$1")"
  keys Enter
  wait_prompt
}

# Files holding directory names, for the adapters' line_cd and line_pushd:
# name_file NAME sets file.
files=0
name_file() {
  files=$((files + 1))
  file=$t/n/$files
  printf %s "$1" >"$file"
}
go() {
  name_file "$1"
  run "$(line_cd "$file")"
}

# Starts the jump command on a clean screen and waits for the picker.
jump() {
  keys -R
  tmux -S "$sock" clear-history -t t
  keys -l "$(line_wrap "$(line_jump "$jump_name")")"
  keys Enter
  wait_screen "Pick a directory"
}

hex() {
  printf %s "$1" | od -An -v -tx1 | tr -d ' \n'
}

db=$t/home/.rilk.db
rows() {
  sqlite3 "$db" "SELECT hex(dir) FROM dirs ORDER BY dir"
}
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

shown_once() { (($(count "$(screen)" "$1") == 1)); }

can_hold() {
  local l
  for l in "${cannot_hold[@]}"; do [[ $l == "$1" ]] && return 1; done
  return 0
}

# Names that a shell's quoting, splitting, globbing or substitution could
# change on the way, each under a label.
labels=(space quotes lead glob subst utf8 newline tab esc c1 ff)
declare -A hard=(
  [space]="two words"
  [quotes]="it's \"q\" \\ \$HOME"
  [lead]="-lead"
  [glob]="g*[ab]?"
  [subst]='$(echo x) `echo y`'
  [utf8]="é中"
  [newline]=$'trailing newline\n'
  [tab]=$'a\tb'
  [esc]=$'e\e[31m'
  [c1]=$'c1\xc2\x9b[31m'
  [ff]=$'\xff'
)
for l in "${labels[@]}"; do mkdir "$t/names/${hard[$l]}"; done

# --- Recording, jumping and cancelling with the user's plain rc.
start "$t/home" plain
mkdir "$t/work/one" "$t/work/two words" "$t/work/three" "$t/work/auto"
go "$t/work/one"
go "$t/work/two words"
run ""
go "$t/work/three"
run ""
if [[ -n $line_back ]]; then
  run "$line_back"
  [[ $dir == "$t/work/two words" ]] || fail "$line_back went to $dir"
else
  go "$t/work/two words"
fi
want=("$t/work" "$t/work/one" "$t/work/three" "$t/work/two words")
changes=5
if ((pushd)); then
  go "$t/work"
  name_file "$t/work/auto"
  run "$(line_pushd "$file")"
  [[ $dir == "$t/work/auto" ]] || fail "pushd went to $dir"
  run "$(line_popd)"
  [[ $dir == "$t/work" ]] || fail "popd went to $dir"
  want+=("$t/work/auto")
  changes=$((changes + 3))
fi
if ((autocd)); then
  mkdir "$t/work/autocd"
  if [[ $dir != "$t/work" ]]; then
    go "$t/work"
    changes=$((changes + 1))
  fi
  run "$(line_autocd autocd)"
  [[ $dir == "$t/work/autocd" ]] || fail "autocd went to $dir"
  want+=("$t/work/autocd")
  changes=$((changes + 1))
fi
got=$(sqlite3 "$db" "SELECT dir FROM dirs ORDER BY dir")
[[ $got == "$(printf '%s\n' "${want[@]}" | LC_ALL=C sort)" ]] ||
  fail "recorded rows: $got"
calls=$(grep -c -- -add "$t/calls")
((calls == changes)) || fail "rilk -add ran $calls times for $changes changes"
run "$line_fail"
[[ $status == 1 ]] || fail "the prompt saw status $status after '$line_fail'"

# Every hard name is recorded exactly, or (where the shell cannot hold it)
# not at all.
sqlite3 "$db" "DELETE FROM dirs"
want=()
for l in "${labels[@]}"; do
  d=$t/names/${hard[$l]}
  if can_hold "$l"; then
    go "$d"
    [[ $dir == "$d" ]] || fail "cd to the $l name went to '$dir'"
    want+=("$(hex "$d" | tr a-f A-F)")
  fi
done
got=$(rows)
[[ $got == "$(printf '%s\n' "${want[@]}" | LC_ALL=C sort)" ]] ||
  fail "recorded hard names (hex): $got"

# pick_hard LABEL: the jump command, started in $t/names, picks the name
# under LABEL, the second entry; "lead" is stored relative, so that cd sees
# the leading "-" itself.
pick_hard() {
  local entry=$t/names/${hard[$1]}
  [[ $1 == lead ]] && entry=${hard[$1]}
  seed "$entry"
  go "$t/names"
  jump
  keys Down Enter
  wait_prompt
}

# Jumping: each entry is chosen with Down and Return from the jump command
# started in $t/names, and the shell must end up in exactly that directory;
# a name the shell cannot hold leaves it where it was, with a failure.
for l in "${labels[@]}"; do
  pick_hard "$l"
  if can_hold "$l"; then
    [[ $status == 0 ]] || fail "jump to the $l name returned $status"
    [[ $dir == "$t/names/${hard[$l]}" ]] || fail "jump to the $l name went to '$dir'"
  else
    [[ $status != 0 ]] || fail "jump to the $l name, which $shell cannot hold, returned 0"
    [[ $dir == "$t/names" ]] || fail "jump to the $l name went to '$dir'"
  fi
done

# Ctrl-C and Ctrl-D in the picker: no change, no word, status 1 (or the
# adapter's).
seed "$t/names/two words"
go "$t/work"
for key in C-c C-d; do
  jump
  keys "$key"
  wait_prompt
  [[ $status == "$cancel_status" ]] || fail "$key: the jump returned $status"
  [[ $dir == "$t/work" ]] || fail "$key: the shell went to $dir"
  [[ $(screen) != *panic* ]] || fail "$key: the jump printed a report"
done

# Ctrl-Z in the picker does nothing: the picker stays and still works.
jump
keys C-z
sleep 0.3
keys Down Enter
wait_prompt
[[ $status == 0 && $dir == "$t/names/two words" ]] ||
  fail "after Ctrl-Z the jump returned $status in $dir"

# From a directory that has been removed, the jump works, and nothing
# complains of the missing directory. rilk itself stands in for the
# wrapper, a script whose sh would complain.
if ((removed)); then
  mkdir "$t/work/gone"
  go "$t/work/gone"
  rmdir "$t/work/gone"
  mv "$t/bin/rilk" "$t/bin/rilk.wrapper"
  ln -s "$rilk" "$t/bin/rilk"
  seed "$t/names/two words"
  jump
  keys Down Enter
  wait_prompt
  rm "$t/bin/rilk"
  mv "$t/bin/rilk.wrapper" "$t/bin/rilk"
  [[ $status == 0 && $dir == "$t/names/two words" ]] ||
    fail "from a removed directory the jump returned $status in $dir"
  [[ $(screen) != *getcwd* ]] || fail "a complaint about the removed directory"
fi
stop

# --- The user's hostile options, RILK_JUMP and the file sourced twice.
# "Case" and "case" differ only in case; CDPATH holds a decoy for each
# name that the jump command is given relative.
start "$t/home" hostile
sqlite3 "$db" "DELETE FROM dirs"
: >"$t/calls"
mkdir "$t/work/Case" "$t/work/case" "$t/cdpath/sub" "$t/cdpath/-lead"
go "$t/work/Case"
go "$t/work/case"
want=("$t/work/Case" "$t/work/case")
if ((cdpath)); then
  run "cd sub"
  [[ $dir == "$t/cdpath/sub" ]] || fail "cd sub through CDPATH went to $dir"
  want+=("$t/cdpath/sub")
fi
got=$(sqlite3 "$db" "SELECT dir FROM dirs ORDER BY dir")
[[ $got == "$(printf '%s\n' "${want[@]}" | LC_ALL=C sort)" ]] ||
  fail "hostile rc: recorded rows: $got"
calls=$(grep -c -- -add "$t/calls")
((calls == ${#want[@]})) ||
  fail "hostile rc: rilk -add ran $calls times for ${#want[@]} changes"
run "$line_fail"
[[ $status == 1 ]] || fail "hostile rc: the prompt saw status $status"

# Names that RILK_JUMP may not take: each is refused with one line, and the
# integration goes on working (the jumps below).
if declare -F line_reload >/dev/null; then
  for name in cd rilk sh __rilk_record __rilk_jump $'rj\n' "${refused[@]}"; do
    name_file "$name"
    run "$(line_reload "$file")"
    line="rilk: RILK_JUMP is not a usable command name: ${name//$'\n'/^J}"$'\n'
    # The terminal may show it a moment after the prompt has run its hook.
    poll 40 shown_once "$line" ||
      fail "RILK_JUMP=$name: '$line' was shown $(count "$(screen)" "$line") times"
  done
  calls=$(grep -c -- -add "$t/calls")
  go "$t/work/Case"
  now=$(grep -c -- -add "$t/calls")
  ((now == calls + 1)) ||
    fail "after the refused names rilk -add ran $((now - calls)) times for a cd"
fi
for l in lead newline glob; do
  pick_hard "$l"
  [[ $status == 0 && $dir == "$t/names/${hard[$l]}" ]] ||
    fail "hostile rc: jump to the $l name returned $status in '$dir'"
done
jump_name=$(line_cancel_hostile cdr)
jump
keys C-c
wait_prompt
[[ $status == "$cancel_status" && $dir == "$t/names/${hard[glob]}" ]] ||
  fail "hostile rc: cancel returned $status in '$dir'"
if declare -F check_hostile >/dev/null; then check_hostile; fi
stop

# --- A failing rilk. The report names the directory and shows control
# characters visibly; it comes once while it stays the same, again when it
# changes or after a recording has succeeded.
start "$t/missing" failing
go "$t/work/one"
go "$t/work/three"
run "$line_fail"
[[ $status == 1 ]] || fail "failing home: the prompt saw status $status"
[[ $dir == "$t/work/three" ]] || fail "failing home: cd went to $dir"
missing="panic: unable to open database file: no such file or directory"
line="rilk: recording $t/work failed: $missing"
n=$(count "$(screen)" "$line")
((n == 1)) || fail "failing home: '$line' was shown $n times"
((${#line} <= 160)) || fail "the test's window is too narrow for '$line'"
# The jump command shows the report as it is, and fails with rilk's status
# (the shell going on, whatever errexit says).
if declare -F line_or_failed >/dev/null; then
  run "$(line_or_failed rj)"
  screen_has $'\nfailed 2\n' || fail "failing home: the jump did not fail with status 2"
else
  keys -l "$(line_wrap "$(line_jump rj)")"
  keys Enter
  wait_prompt
  [[ $status == 2 ]] || fail "failing home: the jump returned $status"
fi
n=$(count "$(screen)" "$missing")
((n == 2)) || fail "failing home: the report was shown $n times, not once for recording and once for the jump"

# A database whose trigger fails every recording with an escape sequence.
esc=$'\e'
mkdir "$t/missing"
sqlite3 "$t/missing/.rilk.db" "CREATE TABLE dirs (dir TEXT, date TEXT);
  CREATE UNIQUE INDEX idx ON dirs (dir);
  CREATE TRIGGER evil BEFORE INSERT ON dirs
  BEGIN SELECT RAISE(ABORT, 'evil$esc[31m'); END;"
trigger=$(sqlite3 "$t/missing/.rilk.db" "SELECT sql FROM sqlite_master WHERE name = 'evil'")
# The directory's name shows control characters too: ESC and a C1 CSI, or
# a tab where the shell cannot hold ESC.
if can_hold esc; then
  mkdir "$t/names/e"$'\e[31m\xc2\x9b'x
  go "$t/names/e"$'\e[31m\xc2\x9b'x
  shown=e^[[31m$'\xef\xbf\xbd'x
else
  go "$t/names/${hard[tab]}"
  shown=a^Ib
fi
go "$t/work/one"
line="rilk: recording $t/names/$shown failed: panic: evil^[[31m"
n=$(count "$(screen)" "$line")
((n == 1)) || fail "evil trigger: '$line' was shown $n times"
sqlite3 "$t/missing/.rilk.db" "DROP TRIGGER evil"
go "$t/work/three"
sqlite3 "$t/missing/.rilk.db" "$trigger"
go "$t/work/one"
n=$(count "$(screen)" "failed: panic: evil^[[31m")
((n == 2)) || fail "evil trigger: the report was shown $n times, not again after a success"
stop

# --- Not interactive: a script and a -c text that load the integration
# install nothing and print nothing, a failing rilk notwithstanding.
if [[ -n ${script_line-} ]]; then
  write_passwd "$t/missing-too"
  rm -f "$t/calls"
  if declare -F noninteractive_setup >/dev/null; then noninteractive_setup; fi
  body="$script_line"$'\n'"cd $t/work/one"$'\n'"echo end"
  printf '%s\n' "$body" >"$t/script"
  for form in script c; do
    if [[ $form == script ]]; then
      cmd=("${run_script[@]}" "$t/script")
    else
      cmd=("${run_c[@]}" "$body")
    fi
    {
      # bash reads the quoting of printf %q.
      echo '#!/bin/bash'
      echo "mount --bind '$t/passwd' /etc/passwd || exit 1"
      echo "mount --bind '$t/nsswitch.conf' /etc/nsswitch.conf || exit 1"
      echo "cd '$t/work' || exit 1"
      printf 'exec env -i LANG=C.UTF-8 HOME=%q ZDOTDIR=%q' "$t/envhome" "$t/zdot"
      printf ' PATH=%q T=%q SRC=%q' "$t/bin:/usr/bin:/bin" "$t" "$src"
      printf ' %q' "${cmd[@]}"
      echo
    } >"$t/launch_plain"
    chmod +x "$t/launch_plain"
    got=$(timeout 60 unshare -rm "$t/launch_plain" 2>&1 </dev/null) ||
      fail "not interactive ($form): the shell failed: $got"
    [[ $got == end ]] || fail "not interactive ($form): the output is '$got'"
    [[ ! -e $t/calls ]] || fail "not interactive ($form): rilk ran: $(cat "$t/calls")"
  done
fi

# --- A variable of the file's made readonly before it is loaded: one line
# says so, nothing is set up, and no prompt or cd complains.
if [[ -n ${readonly_line-} ]]; then
  rm -f "$t/calls"
  sed -i "s|^exec env -i .*|exec env -i LANG=C.UTF-8 HOME='$t/envhome' PATH='$t/bin:/usr/bin:/bin' T='$t' SRC='$src' ENV=/dev/null ${run_interactive[*]}|" \
    "$t/launch_plain"
  got=$(printf '%s\n' "$readonly_line" "$script_line" "cd $t/work/one" \
    "cd $t/work/three" "echo end" |
    timeout 60 unshare -rm "$t/launch_plain" 2>&1) ||
    fail "readonly: the shell failed: $got"
  n=$(grep -vF -- "$readonly_line" <<<"$got" | grep -ci 'read.\?only' || true)
  [[ $n == 1 && $got == *"rilk: a variable named __rilk_* is read-only, so nothing is set up"* && $got == *end* ]] ||
    fail "readonly: the output is '$got'"
  [[ ! -e $t/calls ]] || fail "readonly: rilk ran: $(cat "$t/calls")"
fi
echo "PASS ($adapter)"
