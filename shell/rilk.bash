# rilk integration for bash 4.4 and later. Source it from ~/.bashrc:
#
#   source /usr/share/rilk/rilk.bash
#
# It records the working directory with `rilk -add` before each prompt at
# which the directory has changed, and defines the command `rj` (another
# name can be set in RILK_JUMP before sourcing) that shows the picker and
# changes to the chosen directory.
#
# Nothing here depends on the user's shell options: the comparisons that
# must be exact are [ ] tests, which nocasematch does not reach (it reaches
# [[ ]] and case), no word is globbed, every variable is read with a
# default (set -u), and the hook always succeeds (set -e).

# Records $PWD when it differs from the directory recorded last. A failure
# is reported once; the same report is not repeated until a recording has
# succeeded again or the report changes. It runs last in PROMPT_COMMAND,
# and bash gives the prompt and the next command the user's own $?.
__rilk_record() {
  local err
  [ "$PWD" = "${__rilk_last_dir-}" ] && return 0
  __rilk_last_dir=$PWD
  # The sentinel keeps the report's trailing newlines.
  err=$(command rilk -add 2>&1 </dev/null >/dev/null; printf x)
  err=${err%x}
  if [ -z "$err" ]; then
    __rilk_last_error=
  elif [ "$err" != "${__rilk_last_error-}" ]; then
    __rilk_last_error=$err
    printf 'rilk: recording %s failed: %s\n' "$(__rilk_visible "$PWD")" \
      "$(__rilk_visible "${err%$'\n'}")" >&2
  fi
  return 0
}

# Prints $1 with each control character as ^X (^[ for ESC, ^? for DEL), so
# that a report cannot move the cursor or change the terminal.
__rilk_visible() {
  local LC_ALL=C s=$1 out= c i code
  for ((i = 0; i < ${#s}; i++)); do
    c=${s:i:1}
    case $c in
      [[:cntrl:]])
        printf -v code %d "'$c"
        if [ "$code" = 127 ]; then
          out+='^?'
        else
          printf -v c "\\$(printf %03o $((code + 64)))"
          out+=^$c
        fi
        ;;
      *) out+=$c ;;
    esac
  done
  printf %s "$out"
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
  { out=$(trap '' TSTP; command rilk 2>&1 >&3 3>&-; printf '/%d' "$?"); } 3>&1
  rc=${out##*/}
  out=${out%/*}
  if [ "$rc" = 0 ]; then
    # The result line is the directory and exactly one newline. A relative
    # name is taken from here, not from CDPATH.
    dir=${out%$'\n'}
    case $dir in /*) ;; *) dir=./$dir ;; esac
    __rilk_dir=$dir
    return 0
  fi
  if [ "$out" = $'panic: ^C\n' ] || [ "$out" = $'panic: ^D\n' ]; then
    return 1
  fi
  printf '%s' "$out" >&2
  return "$rc"
}

# The jump command: the picker, then a change to the chosen directory.
__rilk_jump() {
  __rilk_pick && builtin cd -- "$__rilk_dir"
}

__rilk_install() {
  local name=${RILK_JUMP-rj} re='^[A-Za-z_][A-Za-z0-9_-]*$'
  if [[ $name =~ $re ]]; then
    eval "$name() { __rilk_jump; }"
  else
    printf 'rilk: RILK_JUMP is not a usable command name: %q\n' "$name" >&2
  fi

  # Element 0 of an array is the one element that bash before 5.1 runs.
  local first=${PROMPT_COMMAND[0]-}
  case $first in
    __rilk_record | *$'\n'__rilk_record) return 0 ;;
  esac
  if [[ $(declare -p PROMPT_COMMAND 2>/dev/null) == 'declare -a'* ]]; then
    PROMPT_COMMAND[0]=${first:+$first$'\n'}__rilk_record
  else
    PROMPT_COMMAND=${first:+$first$'\n'}__rilk_record
  fi
}
__rilk_install
unset -f __rilk_install

# Key binding ----------------------------------------------------------------
#
# Opt-in: with RILK_KEY set before sourcing, to a key sequence as `bind`
# writes it ('\em' is Alt-m, the key bound when RILK_KEY is empty), that key
# shows the picker below the prompt and changes to the chosen directory,
# keeping the half-typed line.
#
# A function run by `bind -x` cannot have the prompt drawn anew: readline
# redraws only the last line of the prompt it expanded before, and
# PROMPT_COMMAND does not run. So the key is a macro of three internal keys:
# the first shows the picker and, after a jump, empties the line and sets
# the second to accept-line, which runs PROMPT_COMMAND and draws the new
# prompt (an empty line goes neither into history nor into $?); the third
# puts the saved line back into the new prompt. After a cancel the second
# does nothing and the third finds nothing to restore.
__rilk_key_pick() {
  local prompt rc=0
  # readline has erased the prompt's last line and the typed text; show
  # them again so that the picker opens below them.
  prompt=${PS1-}
  prompt=${prompt@P}
  prompt=${prompt##*$'\n'}
  prompt=${prompt//[$'\001\002']/}
  printf '%s%s\n' "$prompt" "$READLINE_LINE"
  # Not a bare call: `set -e` in the user's rc would end the shell on a
  # cancel.
  __rilk_pick || rc=$?
  if ((rc == 0)) && builtin cd -- "$__rilk_dir"; then
    __rilk_key_saved=("$READLINE_LINE" "$READLINE_POINT")
    READLINE_LINE=
    READLINE_POINT=0
    __rilk_key_bind '"\e[9992~": accept-line'
  else
    __rilk_key_bind '"\e[9992~": ""'
    # A report, of rilk or of cd, stays on the screen.
    ((rc == 1)) || return 0
  fi
  # The picker leaves the cursor on the second line of its area. After a
  # jump or a cancel the area goes, and readline draws its line on the one
  # that showed the prompt.
  printf '\e[2A\r\e[J'
}

__rilk_key_restore() {
  [[ -n ${__rilk_key_saved+set} ]] || return 0
  READLINE_LINE=${__rilk_key_saved[0]}
  READLINE_POINT=${__rilk_key_saved[1]}
  unset __rilk_key_saved
}

# Binds in every keymap, so that vi mode has the key too.
__rilk_key_bind() {
  local map
  for map in emacs vi-insert vi-command; do
    bind -m "$map" "$1"
  done
}

__rilk_key_install() {
  # bind complains in a shell without line editing.
  [[ -n ${RILK_KEY+set} && $- == *i* ]] || return 0
  local key=${RILK_KEY:-'\em'} map
  for map in emacs vi-insert vi-command; do
    bind -m "$map" -x '"\e[9991~": __rilk_key_pick'
    bind -m "$map" -x '"\e[9993~": __rilk_key_restore'
    bind -m "$map" "\"$key\": \"\\e[9991~\\e[9992~\\e[9993~\""
  done
}
__rilk_key_install
unset -f __rilk_key_install
