# rilk integration for bash 4.4 and later. Source it from ~/.bashrc:
#
#   source /usr/share/rilk/rilk.bash
#
# It records the working directory with `rilk -add` before each prompt at
# which the directory has changed, and defines the command `rj` (another
# name can be set in RILK_JUMP before sourcing) that shows the picker and
# changes to the chosen directory.

# Records $PWD when it differs from the directory recorded last. A failure
# is reported once; the same report is not repeated until a recording has
# succeeded again. The exit status of the user's last command is handed on
# untouched to the rest of the prompt.
__rilk_record() {
  local rc=$? err
  if [[ $PWD != "${__rilk_last_dir-}" ]]; then
    __rilk_last_dir=$PWD
    # The sentinel keeps the report's trailing newlines.
    err=$(command rilk -add 2>&1 </dev/null >/dev/null; printf x)
    err=${err%x}
    if [[ -z $err ]]; then
      __rilk_last_error=
    elif [[ $err != "${__rilk_last_error-}" ]]; then
      __rilk_last_error=$err
      printf '%s' "$err" >&2
    fi
  fi
  return "$rc"
}

# Shows the picker on the terminal and changes to the chosen directory. The
# picker's screen goes to standard output; only its standard error, where
# the result line or the report arrives, is captured. The user's own cancel
# (Ctrl-C, Ctrl-D) returns 1 without a word; any other failure prints the
# report and returns rilk's status.
__rilk_jump() {
  local out rc dir
  # The status rides after the last "/" so that no trailing newline of the
  # output is lost to the command substitution.
  { out=$(command rilk 2>&1 >&3 3>&-; printf '/%d' "$?"); } 3>&1
  rc=${out##*/}
  out=${out%/*}
  if [[ $rc == 0 ]]; then
    # The result line is the directory and exactly one newline.
    dir=${out%$'\n'}
    builtin cd -- "$dir"
    return
  fi
  case $out in
    $'panic: ^C\n'* | $'panic: ^D\n'*) return 1 ;;
  esac
  printf '%s' "$out" >&2
  return "$rc"
}

__rilk_install() {
  local name=${RILK_JUMP-rj}
  if [[ $name =~ ^[A-Za-z_][A-Za-z0-9_-]*$ ]]; then
    eval "$name() { __rilk_jump; }"
  else
    printf 'rilk: RILK_JUMP is not a usable command name: %q\n' "$name" >&2
  fi

  # Runs first, so that it sees the user's last status and passes it on.
  # Element 0 of an array is the one element that bash before 5.1 runs.
  local first=${PROMPT_COMMAND[0]-}
  [[ $first == __rilk_record || $first == __rilk_record$'\n'* ]] && return
  if [[ $(declare -p PROMPT_COMMAND 2>/dev/null) == 'declare -a'* ]]; then
    PROMPT_COMMAND[0]=__rilk_record${first:+$'\n'$first}
  else
    PROMPT_COMMAND=__rilk_record${first:+$'\n'$first}
  fi
}
__rilk_install
unset -f __rilk_install
