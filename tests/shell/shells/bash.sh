# bash: the user's hook is PROMPT_COMMAND, in string form or (when the home
# is failing) in array form; it keeps the status it sees for the marker in
# PS1, which bash expands after every hook has run. The hostile rc turns on
# every option that changes how words, patterns and failures behave.
shell=bash
line_fail='! true'
pushd=1
autocd=1
cannot_hold=()

write_rc() {
  local form=$1
  {
    echo 'PS1='\''$(printf "%s\0%s\0" "$__s" "$PWD" >>"$T/log")$ '\'
    if [[ $form == hostile ]]; then
      echo 'set -eu'
      echo 'shopt -s nocasematch nullglob failglob extglob autocd'
      echo 'cd() { builtin cd "$@"; }'
      echo 'alias pushd="pushd >/dev/null" popd="popd >/dev/null"'
      echo 'CDPATH=$T/cdpath'
      echo 'RILK_JUMP=cdr'
    else
      echo 'shopt -s autocd'
      echo 'alias pushd="pushd >/dev/null" popd="popd >/dev/null"'
    fi
    echo '__mark='\''__s=$?'\'
    if [[ $form == failing ]]; then
      echo 'PROMPT_COMMAND=("$__mark")'
    else
      echo 'PROMPT_COMMAND=$__mark'
    fi
    echo 'source "$SRC/shell/rilk.bash"'
    [[ $form == hostile ]] && echo 'source "$SRC/shell/rilk.bash"'
  } >"$t/rc"
  cmd=("$sh_path" --noprofile --rcfile "$t/rc" -i)
}

# The directory named in FILE, read with every byte.
line_cd() { sh_dir_line cd "$1"; }
line_pushd() { sh_dir_line pushd "$1"; }
# errexit ends the shell at any failing command, the cancelled jump too.
line_cancel_hostile() { echo "set +e; $1"; }
