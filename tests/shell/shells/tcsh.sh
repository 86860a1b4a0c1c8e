# tcsh: the user's own prompt hook is the precmd alias, which hands its
# status to a script that writes the marker; the hostile rc also has a
# cwdcmd of the user's own. A typed line cannot hold a newline and a
# command substitution drops it, so each directory goes to cd through a
# sourced file that quotes every byte. The hostile rc aliases cd, sets
# cdpath, noclobber and backslash_quote, and moves history substitution to
# "%", which rilk.tcsh itself is full of.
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
      echo 'alias cwdcmd '\''"$T/mark_cwd"'\'
    fi
    echo 'source $SRC/shell/rilk.tcsh'
    [[ $form == hostile ]] && echo 'source $SRC/shell/rilk.tcsh'
  } >"$t/envhome/.tcshrc"
  # shellcheck disable=SC2016
  printf '#!/bin/sh\nprintf "%%s\\0%%s\\0" "$1" "$PWD" >>"$T/log"\n' >"$t/mark"
  chmod +x "$t/mark"
  # tcsh runs cwdcmd without its redirections.
  printf '#!/bin/sh\necho >>"$T/user_cwdcmd"\n' >"$t/mark_cwd"
  chmod +x "$t/mark_cwd"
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
  runs=$(wc -l <"$t/user_cwdcmd")
  calls=$(grep -c -- -add "$t/calls")
  ((runs == calls)) ||
    fail "hostile rc: the user's cwdcmd ran $runs times for $calls recordings"
  printf 'foreach d (%s)\ncd $d\nend\n' "$t/work/three" >"$t/loop.tcsh"
  run "source $t/loop.tcsh"
  [[ $dir == "$t/work/three" ]] || fail "the loop went to $dir"
  # The user's precmd, which logs the prompt, runs before rilk's, so the
  # recording may still be under way when the prompt is seen.
  poll 400 loop_recorded || fail "the cd inside a loop was not recorded"
}
loop_recorded() {
  [[ $(sqlite3 "$db" "SELECT count(*) FROM dirs WHERE dir = '$t/work/three'" 2>/dev/null) == 1 ]]
}
