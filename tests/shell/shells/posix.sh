# What the POSIX shells share: the start-up file named by ENV, the marker in
# PS1 (whose command substitution sees the last status), and rilk.sh. The
# hostile rc makes unset variables errors, turns globbing off, splits on
# "/", sets CDPATH and has aliases for cd and command; the failing rc has
# errexit on. Each shell's adapter sources this and sets shell.
line_fail='! true'
cannot_hold=()

write_rc() {
  local form=$1
  {
    echo 'PS1='\''$(printf "%s\0%s\0" "$?" "$PWD" >>"$T/log")$ '\'
    if [[ $form == hostile ]]; then
      echo 'set -uf'
      echo 'IFS=/'
      echo 'CDPATH=$T/cdpath'
      echo 'RILK_JUMP=cdr'
      echo "alias cd='cd -P' command='echo BROKEN;'"
    fi
    [[ $form == failing ]] && echo 'set -e'
    echo '. "$SRC/shell/rilk.sh"'
    [[ $form == hostile ]] && echo '. "$SRC/shell/rilk.sh"'
  } >"$t/rc"
  posix_cmd
}
posix_cmd() { cmd=(env ENV="$t/rc" "$sh_path" -i); }

line_cd() { sh_dir_line cd "$1"; }
line_or_failed() { echo "$1 || echo failed \"\$?\""; }
line_reload() {
  echo "RILK_JUMP=\$(cat '$1'; printf 'x'); RILK_JUMP=\${RILK_JUMP%x}; . \"\$SRC/shell/rilk.sh\""
}
refused=(command printf set eval)
script_line='. "$SRC/shell/rilk.sh"'
readonly_line='readonly __rilk_last_dir=x'
run_interactive=("$shell" -i)
