# bash: the user's hook is PROMPT_COMMAND, in string form or (when the home
# is failing) in array form; it keeps the status it sees for the marker in
# PS1, which bash expands after every hook has run. The hostile rc turns on
# every option that changes how words, patterns and failures behave, ends
# PROMPT_COMMAND with a backslash, makes readonly the names that the file's
# locals once had, and aliases the builtins the file calls (the ones the
# test's own lines use only until after the source lines). The failing rc
# has errexit on as strictly as bash can (POSIX mode, inherit_errexit) and
# digits in IFS.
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
      echo 'readonly err out rc dir'
      echo "alias command='echo BROKEN;' builtin='echo BROKEN;' printf='echo BROKEN;' local='echo BROKEN;' [='echo BROKEN;' eval='echo BROKEN;' return='echo BROKEN;' unset='echo BROKEN;' case='echo BROKEN;'"
    elif [[ $form == failing ]]; then
      echo 'set -e -o posix'
      echo 'shopt -s inherit_errexit autocd'
      echo "IFS=\$' \\t\\n0123456789'"
      echo 'alias pushd="pushd >/dev/null" popd="popd >/dev/null"'
    else
      echo 'shopt -s autocd'
      echo 'alias pushd="pushd >/dev/null" popd="popd >/dev/null"'
    fi
    echo '__mark='\''__s=$?'\'
    if [[ $form == failing ]]; then
      echo 'PROMPT_COMMAND=("$__mark")'
    elif [[ $form == hostile ]]; then
      echo 'PROMPT_COMMAND="$__mark\\"'
    else
      echo 'PROMPT_COMMAND=$__mark'
    fi
    echo 'source "$SRC/shell/rilk.bash"'
    if [[ $form == hostile ]]; then
      echo 'source "$SRC/shell/rilk.bash"'
      echo "unalias printf [ eval return unset case local"
    fi
  } >"$t/rc"
  cmd=("$sh_path" --noprofile --rcfile "$t/rc" -i)
}

# The directory named in FILE, read with every byte.
line_cd() { sh_dir_line cd "$1"; }
line_pushd() { sh_dir_line pushd "$1"; }
# errexit ends the shell at any failing command, the cancelled jump too.
line_cancel_hostile() { echo "set +e; $1"; }
line_or_failed() { echo "$1 || echo failed \"\$?\""; }
line_reload() {
  echo "RILK_JUMP=\$(cat '$1'; printf 'x'); RILK_JUMP=\${RILK_JUMP%x}; source \"\$SRC/shell/rilk.bash\""
}
refused=(command printf set eval local builtin)
script_line='source "$SRC/shell/rilk.bash"'
readonly_line='readonly __rilk_last_dir=x'
run_interactive=(bash --norc -i)
