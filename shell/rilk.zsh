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
# succeeded again or the report changes.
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
    print -r -- "rilk: recording $(__rilk_visible $PWD) failed:" \
      "$(__rilk_visible ${err%$'\n'})" >&2
  fi
  return 0
}

# Prints $1 with each control character as ^X (^[ for ESC, ^? for DEL), so
# that a report cannot move the cursor or change the terminal.
__rilk_visible() {
  emulate -L zsh
  setopt no_multibyte
  local s=$1 out= c
  for c in ${(s::)s}; do
    if (( #c == 127 )); then
      out+='^?'
    elif (( #c < 32 )); then
      out+=^${(#)$(( #c + 64 ))}
    else
      out+=$c
    fi
  done
  print -rn -- $out
}

# Shows the picker on the terminal and sets __rilk_dir to the chosen
# directory, ready for cd. The picker's screen goes to standard output;
# only its standard error, where the result line or the report arrives, is
# captured. The user's own cancel (Ctrl-C, Ctrl-D) returns 1 without a
# word; any other failure prints the report and returns rilk's status.
#
# rilk runs with the stop signal ignored: the picker's Ctrl-Z, which would
# stop a job that the shell cannot resume from inside a command
# substitution, does nothing.
__rilk_pick() {
  local out rc dir
  # The status rides after the last "/" so that no trailing newline of the
  # output is lost to the command substitution.
  { out=$(trap '' TSTP; command rilk 2>&1 >&3 3>&-; print -rn "/$?") } 3>&1
  rc=${out##*/}
  out=${out%/*}
  if [[ $rc == 0 ]]; then
    # The result line is the directory and exactly one newline.
    # A relative name is taken from here, not from CDPATH.
    dir=${out%$'\n'}
    [[ $dir == /* ]] || dir=./$dir
    typeset -g __rilk_dir=$dir
    return 0
  fi
  case $out in
    ($'panic: ^C\n'* | $'panic: ^D\n'*) return 1 ;;
  esac
  print -rn -- "$out" >&2
  return $rc
}

# The jump command: the picker, then a change to the chosen directory. It
# keeps the user's options: the chpwd hooks that cd runs see them.
__rilk_jump() {
  __rilk_pick && builtin cd -- "$__rilk_dir"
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

# Key binding ----------------------------------------------------------------
#
# Opt-in: with RILK_KEY set before sourcing, to a key sequence as bindkey
# writes it ('^[m' is Alt-m, the key bound when RILK_KEY is empty), that key
# runs the widget rilk-jump in the emacs, viins and vicmd keymaps. The
# widget shows the picker below the edit buffer; after a jump it runs the
# precmd hooks (cd has run the chpwd ones) and draws the prompt again in
# place, whatever its number of lines, with the buffer and the cursor as
# they were. A cancel draws it as it was.
__rilk_key() {
  local rc=$? cursor=$CURSOR pick=0 f
  # The picker starts on the line below the end of the buffer.
  CURSOR=$#BUFFER
  zle -R
  print -n '\n'
  # A widget's standard input is not the terminal. Not a bare call: the
  # user's errexit would end the shell on a cancel.
  __rilk_pick </dev/tty || pick=$?
  CURSOR=$cursor
  if (( pick == 0 )) && builtin cd -- "$__rilk_dir"; then
    # The user's options hold here; [@] and - keep ksh_arrays and no_unset
    # from changing the list.
    for f in precmd "${precmd_functions[@]-}"; do
      (( ${+functions[$f]} )) || continue
      __rilk_return $rc
      "$f"
    done
  elif (( pick != 1 )); then
    # A report, of rilk or of cd, stays on the screen and the prompt comes
    # below it; the invalidation itself moves down a line.
    print -n '\e[1A'
    zle -I
    return $rc
  fi
  # The picker leaves the cursor on the second line of its area: clear the
  # area and go back to the line where zle left the cursor. The redraw of
  # the prompt starts there.
  print -n '\e[1A\e[J\e[1A\r'
  zle reset-prompt
  return $rc
}

__rilk_return() {
  return $1
}

# The widget is there in every interactive shell, for bindkey; the key is
# bound only with RILK_KEY set.
() {
  [[ -o interactive ]] || return 0
  zle -N rilk-jump __rilk_key
  (( ${+RILK_KEY} )) || return 0
  local key=${RILK_KEY:-'^[m'} map
  for map in emacs viins vicmd; do
    bindkey -M $map "$key" rilk-jump
  done
}
