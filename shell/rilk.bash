# rilk integration for bash 4.4 and later. Source it from ~/.bashrc:
#
#   source /usr/share/rilk/rilk.bash
#
# It records the working directory with `rilk -add` before each prompt at
# which the directory has changed, and defines the command `rj` (another
# name can be set in RILK_JUMP before sourcing) that shows the picker and
# changes to the chosen directory. A shell that is not interactive (a
# script, bash -c) gets nothing of it.
#
# Nothing here depends on the user's shell options: the comparisons that
# must be exact are [ ] tests, which nocasematch does not reach (it reaches
# [[ ]] and case), no word is globbed, every variable is read with a
# default (set -u), the hook always succeeds and every command substitution
# turns errexit off inside (set -e, inherit_errexit, POSIX mode). Nor do
# the user's aliases and variables: the file is read with alias expansion
# off, the commands inside command substitutions, which bash reads again
# when it runs them, are written as \command and \builtin, and every
# variable, local ones too, is named __rilk_*.

[[ $- == *i* ]] || \return 0
# A variable of the file's own made readonly by the user would fail every
# recording: then the file sets nothing up, and says so once.
if [[ $(\builtin readonly -p) == *" __rilk"* ]]; then
  \builtin printf '%s\n' 'rilk: a variable named __rilk_* is read-only, so nothing is set up' >&2
  \return 0
fi
if \builtin shopt -q expand_aliases; then
  __rilk_expand_aliases=1
else
  __rilk_expand_aliases=
fi
\builtin shopt -u expand_aliases

# Records $PWD when it differs from the directory recorded last. A failure
# is reported once; the same report is not repeated until a recording has
# succeeded again or the report changes. It runs last in PROMPT_COMMAND,
# and bash gives the prompt and the next command the user's own $?.
__rilk_record() {
  local __rilk_err
  [ "$PWD" = "${__rilk_last_dir-}" ] && return 0
  __rilk_last_dir=$PWD
  # The sentinel keeps the report's trailing newlines.
  __rilk_err=$(set +e; \command rilk -add 2>&1 </dev/null >/dev/null; \builtin printf x)
  __rilk_err=${__rilk_err%x}
  if [ -z "$__rilk_err" ]; then
    __rilk_last_error=
  elif [ "$__rilk_err" != "${__rilk_last_error-}" ]; then
    __rilk_last_error=$__rilk_err
    builtin printf 'rilk: recording %s failed: %s\n' \
      "$(set +e; __rilk_visible "$PWD")" \
      "$(set +e; __rilk_visible "${__rilk_err%$'\n'}")" >&2
  fi
  return 0
}

# Prints $1 with each C0 control character as ^X (^[ for ESC, ^? for DEL)
# and each C1 control (U+0080 to U+009F) as U+FFFD, so that a report
# cannot move the cursor or change the terminal. It works on bytes, and
# splits no word, whatever IFS holds.
__rilk_visible() {
  local LC_ALL=C __rilk_s=$1 __rilk_v= __rilk_c __rilk_i __rilk_code
  local __rilk_carets='@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_'
  for ((__rilk_i = 0; __rilk_i < ${#__rilk_s}; __rilk_i++)); do
    __rilk_c=${__rilk_s:__rilk_i:1}
    case $__rilk_c in
      [[:cntrl:]])
        builtin printf -v __rilk_code %d "'$__rilk_c"
        if [ "$__rilk_code" = 127 ]; then
          __rilk_v+='^?'
        else
          __rilk_v+=^${__rilk_carets:__rilk_code:1}
        fi
        ;;
      $'\xc2')
        case ${__rilk_s:__rilk_i+1:1} in
          [$'\x80'-$'\x9f'])
            __rilk_v+=$'\xef\xbf\xbd'
            ((++__rilk_i))
            ;;
          *) __rilk_v+=$__rilk_c ;;
        esac
        ;;
      *) __rilk_v+=$__rilk_c ;;
    esac
  done
  builtin printf %s "$__rilk_v"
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
  local __rilk_out __rilk_rc
  # The status rides after the last "/" so that no trailing newline of the
  # output is lost to the command substitution.
  { __rilk_out=$(set +e; \builtin trap '' TSTP; \command rilk 2>&1 >&3 3>&-; \builtin printf '/%d' "$?"); } 3>&1
  __rilk_rc=${__rilk_out##*/}
  __rilk_out=${__rilk_out%/*}
  if [ "$__rilk_rc" = 0 ]; then
    # The result line is the directory and exactly one newline. A relative
    # name is taken from here, not from CDPATH.
    __rilk_dir=${__rilk_out%$'\n'}
    case $__rilk_dir in /*) ;; *) __rilk_dir=./$__rilk_dir ;; esac
    return 0
  fi
  if [ "$__rilk_out" = $'panic: ^C\n' ] || [ "$__rilk_out" = $'panic: ^D\n' ]; then
    return 1
  fi
  builtin printf '%s' "$__rilk_out" >&2
  return "$__rilk_rc"
}

# The jump command: the picker, then a change to the chosen directory.
__rilk_jump() {
  __rilk_pick && builtin cd -- "$__rilk_dir"
}

# Whether $1 can be the jump command: a plain name that is not one of this
# file's, nor a builtin, keyword, alias or function of the shell (the jump
# command of an earlier sourcing aside), nor the command the file runs.
__rilk_usable_name() {
  local __rilk_re='^[A-Za-z_][A-Za-z0-9_-]*$'
  [[ $1 =~ $__rilk_re && $1 != __rilk* && $1 != rilk && $1 != sh ]] ||
    return 1
  [[ $1 == "${__rilk_jump_name-}" ]] && return 0
  case $(set +e; builtin type -t -- "$1") in
    '' | file) return 0 ;;
  esac
  return 1
}

__rilk_install() {
  local __rilk_name=${RILK_JUMP-rj}
  if __rilk_usable_name "$__rilk_name"; then
    builtin eval "$__rilk_name() { __rilk_jump; }"
    __rilk_jump_name=$__rilk_name
  else
    builtin printf 'rilk: RILK_JUMP is not a usable command name: %s\n' \
      "$(set +e; __rilk_visible "$__rilk_name")" >&2
  fi

  # Element 0 of an array is the one element that bash before 5.1 runs. A
  # blank line ends the user's commands before the hook: one ending in a
  # backslash would otherwise run on into it.
  local __rilk_first=${PROMPT_COMMAND[0]-}
  case $__rilk_first in
    __rilk_record | *$'\n'__rilk_record) return 0 ;;
  esac
  __rilk_first=${__rilk_first:+$__rilk_first$'\n\n'}__rilk_record
  if [[ $(set +e; builtin declare -p PROMPT_COMMAND 2>/dev/null) == 'declare -a'* ]]; then
    PROMPT_COMMAND[0]=$__rilk_first
  else
    PROMPT_COMMAND=$__rilk_first
  fi
}
__rilk_install
unset -f __rilk_install

# Key binding ----------------------------------------------------------------
#
# Opt-in: with RILK_KEY set before sourcing, to a key sequence as `bind`
# writes it ('\em' is Alt-m, the key bound when RILK_KEY is empty), that key
# shows the picker below the prompt and changes to the chosen directory,
# keeping the half-typed line. A key that is not a plain key sequence (a
# double quote, a control character, a backslash ending it), which could
# end the binding's quoting, is refused with a message.
#
# A function run by `bind -x` cannot have the prompt drawn anew: readline
# redraws only the last line of the prompt it expanded before, and
# PROMPT_COMMAND does not run. So the key is a macro of internal keys: the
# first shows the picker and, after a jump, empties the line and sets the
# second to accept-line, which runs PROMPT_COMMAND and draws the new prompt
# (an empty line goes neither into history nor into $?); the third puts
# the saved line back into the new prompt. After a cancel the second does
# nothing and the third finds nothing to restore. In vi command mode a
# fourth goes back to command mode, which the new line starts without.
__rilk_key_pick() {
  local __rilk_prompt __rilk_rc=0 __rilk_shown __rilk_rows
  # readline has erased the prompt's last line and the typed text; show
  # them again so that the picker opens below them.
  __rilk_prompt=${PS1-}
  __rilk_prompt=${__rilk_prompt@P}
  __rilk_prompt=${__rilk_prompt##*$'\n'}
  # What the terminal shows of it: no \[ \] markers, nor what they hold.
  __rilk_shown=$__rilk_prompt$READLINE_LINE
  while [[ $__rilk_shown == *$'\001'*$'\002'* ]]; do
    __rilk_shown=${__rilk_shown%%$'\001'*}${__rilk_shown#*$'\002'}
  done
  __rilk_prompt=${__rilk_prompt//[$'\001\002']/}
  builtin printf '%s%s\n' "$__rilk_prompt" "$READLINE_LINE"
  # The rows those took, a line wider than the terminal wrapping on.
  __rilk_rows=1
  if ((${COLUMNS:-0} > 0 && ${#__rilk_shown} > COLUMNS)); then
    __rilk_rows=$(((${#__rilk_shown} + COLUMNS - 1) / COLUMNS))
  fi
  # Not a bare call: `set -e` in the user's rc would end the shell on a
  # cancel.
  __rilk_pick || __rilk_rc=$?
  if ((__rilk_rc == 0)) && builtin cd -- "$__rilk_dir"; then
    __rilk_key_saved=("$READLINE_LINE" "$READLINE_POINT")
    READLINE_LINE=
    READLINE_POINT=0
    __rilk_key_bind '"\e[9992~": accept-line'
  else
    __rilk_key_bind '"\e[9992~": ""'
    # A report, of rilk or of cd, stays on the screen.
    ((__rilk_rc == 1)) || return 0
  fi
  # The picker leaves the cursor on the second line of its area. After a
  # jump or a cancel the area goes, and readline draws its line on the
  # first row that showed the prompt.
  builtin printf '\e[%dA\r\e[J' $((__rilk_rows + 1))
}

# Puts the saved line back. With $1 set, the line goes back to vi command
# mode next, which moves the cursor one to the left: it is put one further
# right.
__rilk_key_restore() {
  [[ -n ${__rilk_key_saved+set} ]] || return 0
  READLINE_LINE=${__rilk_key_saved[0]}
  READLINE_POINT=${__rilk_key_saved[1]}
  if [[ -n ${1-} ]] && ((READLINE_POINT < ${#READLINE_LINE})); then
    ((++READLINE_POINT))
  fi
  unset __rilk_key_saved
}

# Binds in every keymap, so that vi mode has the key too.
__rilk_key_bind() {
  local __rilk_map
  for __rilk_map in emacs vi-insert vi-command; do
    builtin bind -m "$__rilk_map" "$1"
  done
}

__rilk_key_install() {
  # bind complains in a shell without line editing.
  [[ -n ${RILK_KEY+set} ]] || return 0
  local __rilk_key=${RILK_KEY:-'\em'} __rilk_map __rilk_then
  local __rilk_re='^([^"\\[:cntrl:]]|\\[^[:cntrl:]])+$'
  if ! [[ $__rilk_key =~ $__rilk_re ]]; then
    builtin printf 'rilk: RILK_KEY is not a key sequence: %s\n' \
      "$(set +e; __rilk_visible "$__rilk_key")" >&2
    return 0
  fi
  for __rilk_map in emacs vi-insert vi-command; do
    builtin bind -m "$__rilk_map" -x '"\e[9991~": __rilk_key_pick'
    builtin bind -m "$__rilk_map" -x '"\e[9993~": __rilk_key_restore'
    builtin bind -m "$__rilk_map" -x '"\e[9994~": __rilk_key_restore vi'
    __rilk_then='\e[9993~'
    if [[ $__rilk_map == vi-command ]]; then
      __rilk_then='\e[9994~\e[9995~'
    fi
    builtin bind -m "$__rilk_map" "\"$__rilk_key\": \"\\e[9991~\\e[9992~$__rilk_then\""
  done
  # After a jump the new line is in vi insert mode; after a cancel the line
  # stays in command mode.
  builtin bind -m vi-insert '"\e[9995~": vi-movement-mode'
  builtin bind -m vi-command '"\e[9995~": ""'
  builtin bind -m emacs '"\e[9995~": ""'
}
__rilk_key_install
unset -f __rilk_key_install

# Read as one command, before aliases are back.
if [[ -n $__rilk_expand_aliases ]]; then
  \builtin unset __rilk_expand_aliases
  \builtin shopt -s expand_aliases
else
  \builtin unset __rilk_expand_aliases
fi
