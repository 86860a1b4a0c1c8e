# rilk integration for zsh. Source it from ~/.zshrc:
#
#   source /usr/share/rilk/rilk.zsh
#
# It records the working directory with `rilk -add` whenever it changes (the
# chpwd hook, and once when sourced), and defines the command `rj` (another
# name can be set in RILK_JUMP before sourcing) that shows the picker and
# changes to the chosen directory. A shell that is not interactive (a
# script, zsh -c) gets nothing of it.
#
# The file is read with aliases off, so that none of the user's reaches
# into its functions; the command substitutions, which zsh reads when it
# runs them, call one function of the file each. Every variable, local
# ones too, is named __rilk_*, and the functions set their own options
# (errexit included), so that the user's cannot change them.

[[ -o interactive ]] || \return 0
# A variable of the file's own made readonly by the user would fail every
# recording: then the file sets nothing up, and says so once.
if [[ -n ${(M)${(k)parameters[(R)*readonly*]}:#__rilk*} ]]; then
  \builtin print -r -- 'rilk: a variable named __rilk_* is read-only, so nothing is set up' >&2
  \return 0
fi
if [[ -o aliases ]]; then
  __rilk_aliases=1
else
  __rilk_aliases=
fi
\builtin unsetopt aliases

# Records $PWD when it differs from the directory recorded last. A failure
# is reported once; the same report is not repeated until a recording has
# succeeded again or the report changes.
__rilk_record() {
  emulate -L zsh
  local __rilk_err
  [[ $PWD == "${__rilk_last_dir-}" ]] && return 0
  typeset -g __rilk_last_dir=$PWD
  __rilk_err=$(__rilk_run_add)
  __rilk_err=${__rilk_err%x}
  if [[ -z $__rilk_err ]]; then
    typeset -g __rilk_last_error=
  elif [[ $__rilk_err != "${__rilk_last_error-}" ]]; then
    typeset -g __rilk_last_error=$__rilk_err
    print -r -- "rilk: recording $(__rilk_visible $PWD) failed:" \
      "$(__rilk_visible ${__rilk_err%$'\n'})" >&2
  fi
  return 0
}

# rilk -add's report, and the sentinel that keeps its trailing newlines.
__rilk_run_add() {
  emulate -L zsh
  command rilk -add 2>&1 </dev/null >/dev/null
  print -rn x
}

# Prints $1 with each C0 control character as ^X (^[ for ESC, ^? for DEL)
# and each C1 control (U+0080 to U+009F) as U+FFFD, so that a report
# cannot move the cursor or change the terminal. It works on bytes.
__rilk_visible() {
  emulate -L zsh
  setopt no_multibyte
  local __rilk_s=$1 __rilk_v= __rilk_c __rilk_lead=
  for __rilk_c in ${(s::)__rilk_s}; do
    if [[ -n $__rilk_lead ]]; then
      __rilk_lead=
      if (( #__rilk_c >= 0x80 && #__rilk_c <= 0x9f )); then
        __rilk_v+=$'\xef\xbf\xbd'
        continue
      fi
      __rilk_v+=$'\xc2'
    fi
    if (( #__rilk_c == 127 )); then
      __rilk_v+='^?'
    elif (( #__rilk_c < 32 )); then
      __rilk_v+=^${(#)$(( #__rilk_c + 64 ))}
    elif [[ $__rilk_c == $'\xc2' ]]; then
      __rilk_lead=1
    else
      __rilk_v+=$__rilk_c
    fi
  done
  [[ -z $__rilk_lead ]] || __rilk_v+=$'\xc2'
  print -rn -- $__rilk_v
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
  emulate -L zsh
  local __rilk_out __rilk_rc
  { __rilk_out=$(__rilk_run_pick) } 3>&1
  __rilk_rc=${__rilk_out##*/}
  __rilk_out=${__rilk_out%/*}
  if [[ $__rilk_rc == 0 ]]; then
    # The result line is the directory and exactly one newline.
    # A relative name is taken from here, not from CDPATH.
    __rilk_out=${__rilk_out%$'\n'}
    [[ $__rilk_out == /* ]] || __rilk_out=./$__rilk_out
    typeset -g __rilk_dir=$__rilk_out
    return 0
  fi
  case $__rilk_out in
    ($'panic: ^C\n'* | $'panic: ^D\n'*) return 1 ;;
  esac
  print -rn -- "$__rilk_out" >&2
  return $__rilk_rc
}

# rilk's result line or report, then its status after a "/", so that no
# trailing newline of the output is lost to the command substitution.
__rilk_run_pick() {
  emulate -L zsh
  trap '' TSTP
  command rilk 2>&1 >&3 3>&-
  print -rn "/$?"
}

# The jump command: the picker, then a change to the chosen directory. It
# keeps the user's options: the chpwd hooks that cd runs see them.
__rilk_jump() {
  __rilk_pick && builtin cd -- "$__rilk_dir"
}

# Whether $1 can be the jump command: a plain name that is not one of this
# file's, nor a builtin, reserved word, alias or function of the shell (the
# jump command of an earlier sourcing aside), nor the command the file
# runs.
__rilk_usable_name() {
  emulate -L zsh
  [[ $1 =~ '^[A-Za-z_][A-Za-z0-9_-]*$' && $1 != (__rilk*|rilk|sh) ]] ||
    return 1
  [[ $1 == "${__rilk_jump_name-}" ]] && return 0
  local __rilk_kind=$(whence -w -- $1)
  case ${__rilk_kind##*: } in
    (none | command) return 0 ;;
  esac
  return 1
}

() {
  emulate -L zsh
  local __rilk_name=${RILK_JUMP-rj}
  if __rilk_usable_name $__rilk_name; then
    eval "$__rilk_name() { __rilk_jump }"
    typeset -g __rilk_jump_name=$__rilk_name
  else
    print -r -- "rilk: RILK_JUMP is not a usable command name:" \
      "$(__rilk_visible $__rilk_name)" >&2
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
  local __rilk_rc=$? __rilk_cursor=$CURSOR __rilk_status=0 __rilk_f
  # The picker starts on the line below the end of the buffer.
  CURSOR=$#BUFFER
  zle -R
  print -n '\n'
  # A widget's standard input is not the terminal. Not a bare call: the
  # user's errexit would end the shell on a cancel.
  __rilk_pick </dev/tty || __rilk_status=$?
  CURSOR=$__rilk_cursor
  if (( __rilk_status == 0 )) && builtin cd -- "$__rilk_dir"; then
    # The user's options hold here; [@] and - keep ksh_arrays and no_unset
    # from changing the list.
    for __rilk_f in precmd "${precmd_functions[@]-}"; do
      (( ${+functions[$__rilk_f]} )) || continue
      __rilk_return $__rilk_rc
      "$__rilk_f"
    done
  elif (( __rilk_status != 1 )); then
    # A report, of rilk or of cd, stays on the screen and the prompt comes
    # below it; the invalidation itself moves down a line.
    print -n '\e[1A'
    zle -I
    return $__rilk_rc
  fi
  # The picker leaves the cursor on the second line of its area: clear the
  # area and go back to the line where zle left the cursor. The redraw of
  # the prompt starts there.
  print -n '\e[1A\e[J\e[1A\r'
  zle reset-prompt
  return $__rilk_rc
}

__rilk_return() {
  return $1
}

# The widget is there in every interactive shell, for bindkey; the key is
# bound only with RILK_KEY set.
() {
  emulate -L zsh
  zle -N rilk-jump __rilk_key
  (( ${+RILK_KEY} )) || return 0
  local __rilk_key=${RILK_KEY:-'^[m'} __rilk_map
  for __rilk_map in emacs viins vicmd; do
    bindkey -M $__rilk_map -- "$__rilk_key" rilk-jump
  done
}

# Read as one command, before aliases are back.
if [[ -n $__rilk_aliases ]]; then
  \builtin unset __rilk_aliases
  \builtin setopt aliases
else
  \builtin unset __rilk_aliases
fi
