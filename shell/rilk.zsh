# rilk integration for zsh. Source it from ~/.zshrc:
#
#   source /usr/share/rilk/rilk.zsh
#
# It records the working directory with `rilk -add` whenever it changes (the
# chpwd hook, and once when sourced), and defines the command `rj` (another
# name can be set in RILK_JUMP before sourcing) that shows the picker and
# changes to the chosen directory.

# Records $PWD when it differs from the directory recorded last. A failure
# is reported once; the same report is not repeated until a recording has
# succeeded again.
__rilk_record() {
  emulate -L zsh
  local err
  [[ $PWD == "${__rilk_last_dir-}" ]] && return 0
  typeset -g __rilk_last_dir=$PWD
  # The sentinel keeps the report's trailing newlines.
  err=$(command rilk -add 2>&1 </dev/null >/dev/null; print -rn x)
  err=${err%x}
  if [[ -z $err ]]; then
    typeset -g __rilk_last_error=
  elif [[ $err != "${__rilk_last_error-}" ]]; then
    typeset -g __rilk_last_error=$err
    print -rn -- "$err" >&2
  fi
  return 0
}

# Shows the picker on the terminal and changes to the chosen directory. The
# picker's screen goes to standard output; only its standard error, where
# the result line or the report arrives, is captured. The user's own cancel
# (Ctrl-C, Ctrl-D) returns 1 without a word; any other failure prints the
# report and returns rilk's status.
#
# It keeps the user's options: the chpwd hooks that cd runs see them.
__rilk_jump() {
  local out rc dir
  # The status rides after the last "/" so that no trailing newline of the
  # output is lost to the command substitution.
  { out=$(command rilk 2>&1 >&3 3>&-; print -rn "/$?") } 3>&1
  rc=${out##*/}
  out=${out%/*}
  if [[ $rc == 0 ]]; then
    # The result line is the directory and exactly one newline.
    dir=${out%$'\n'}
    builtin cd -- "$dir"
    return
  fi
  case $out in
    ($'panic: ^C\n'* | $'panic: ^D\n'*) return 1 ;;
  esac
  print -rn -- "$out" >&2
  return $rc
}

() {
  emulate -L zsh
  local name=${RILK_JUMP-rj}
  if [[ $name =~ '^[A-Za-z_][A-Za-z0-9_-]*$' ]]; then
    eval "$name() { __rilk_jump }"
  else
    print -r -- "rilk: RILK_JUMP is not a usable command name: ${(q)name}" >&2
  fi
  autoload -Uz add-zsh-hook
  add-zsh-hook chpwd __rilk_record
  __rilk_record
}
