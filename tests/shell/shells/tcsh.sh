# tcsh: the user's own prompt hook is the precmd alias, which hands its
# status to a script that writes the marker; the hostile rc also has a
# cwdcmd of the user's own. A typed line cannot hold a newline and a
# command substitution drops it, so each directory goes to cd through a
# sourced file that quotes every byte. The hostile rc aliases cd, sets
# cdpath, noclobber and backslash_quote, and moves history substitution to
# "%", which rilk.tcsh itself is full of. The user's cwdcmd writes a line
# with a quoted argument and $cwd to a file: both must come through.
shell=tcsh
line_fail=false
pushd=1
autocd=1
cannot_hold=()

write_rc() {
  local form=$1
  {
    echo "set prompt = '\$ '"
    echo 'set implicitcd pushdsilent'
    echo 'alias precmd '\''"$T/mark" $status'\'
    if [[ $form == hostile ]]; then
      echo "set histchars = '%^'"
      echo 'alias cd '\''chdir \%*'\'
      echo 'set cdpath = ($T/cdpath)'
      echo 'set noclobber backslash_quote'
      echo 'setenv RILK_JUMP cdr'
      echo 'alias cwdcmd '\''echo "cwd  $cwd:q" >>$T/user_cwdcmd'\'
    fi
    echo 'source $SRC/shell/rilk.tcsh'
    [[ $form == hostile ]] && echo 'source $SRC/shell/rilk.tcsh'
  } >"$t/envhome/.tcshrc"
  # shellcheck disable=SC2016
  printf '#!/bin/sh\nprintf "%%s\\0%%s\\0" "$1" "$PWD" >>"$T/log"\n' >"$t/mark"
  chmod +x "$t/mark"
  : >"$t/user_cwdcmd"
  cmd=("$sh_path" -i)
}

# tcsh_quoted FILE: the directory named in FILE as one tcsh word: each
# ASCII byte after a backslash, a newline inside single quotes, the other
# bytes as they are.
tcsh_quoted() {
  local LC_ALL=C s out='' c i
  s=$(cat "$1"; printf x)
  s=${s%x}
  for ((i = 0; i < ${#s}; i++)); do
    c=${s:i:1}
    case $c in
      $'\n') out+="'\\"$'\n'"'" ;;
      [$'\x01'-$'\x7f']) out+="\\$c" ;;
      *) out+=$c ;;
    esac
  done
  printf %s "$out"
}
line_cd() {
  printf 'cd %s\n' "$(tcsh_quoted "$1")" >"$1.tcsh"
  echo "source $1.tcsh"
}
line_pushd() {
  printf 'pushd %s\n' "$(tcsh_quoted "$1")" >"$1.tcsh"
  echo "source $1.tcsh"
}

# The user's cwdcmd, which rilk.tcsh chains to, ran once at every change of
# directory, as rilk's recording did, though the file was sourced twice.
# Then a cd inside a loop, where tcsh runs no cwdcmd: the prompt after it
# records the directory.
check_hostile() {
  local runs calls
  # A name with a newline gives a line more.
  runs=$(grep -c '^cwd  ' "$t/user_cwdcmd")
  calls=$(grep -c -- -add "$t/calls")
  ((runs == calls)) ||
    fail "hostile rc: the user's cwdcmd ran $runs times for $calls recordings"
  grep -qxF "cwd  $t/work/Case" "$t/user_cwdcmd" ||
    fail "hostile rc: the user's cwdcmd wrote $(cat "$t/user_cwdcmd")"
  printf 'foreach d (%s)\ncd $d\nend\n' "$t/work/three" >"$t/loop.tcsh"
  run "source $t/loop.tcsh"
  [[ $dir == "$t/work/three" ]] || fail "the loop went to $dir"
  # The user's precmd, which logs the prompt, runs before rilk's, so the
  # recording may still be under way when the prompt is seen.
  poll 400 loop_recorded || fail "the cd inside a loop was not recorded"
}
line_or_failed() { echo "$1 || echo failed \$status"; }
# The name goes through a sourced file, as directories do.
line_reload() {
  printf 'setenv RILK_JUMP %s\nsource $SRC/shell/rilk.tcsh\n' "$(tcsh_quoted "$1")" >"$1.tcsh"
  echo "source $1.tcsh"
}
refused=(set eval if chdir alias)
script_line='source $SRC/shell/rilk.tcsh'
run_script=(tcsh -f)
run_c=(tcsh -f -c)

loop_recorded() {
  [[ $(sqlite3 "$db" "SELECT count(*) FROM dirs WHERE dir = '$t/work/three'" 2>/dev/null) == 1 ]]
}
