# rilk integration for POSIX shells: dash, ksh93, mksh, yash, busybox ash.
# Source it from the file that $ENV names (or ~/.yashrc, ~/.kshrc, ~/.mkshrc):
#
#   . /usr/share/rilk/rilk.sh
#
# It records the working directory with `rilk -add` whenever it changes and
# once when sourced, and defines the command `rj` (another name can be set
# in RILK_JUMP before sourcing) that shows the picker and changes to the
# chosen directory. A shell that is not interactive (a script, sh -c) gets
# nothing of it.
#
# These shells have no hook on a change of directory (yash's YASH_AFTER_CD
# aside), so the file defines `cd` as a function that runs the shell's own
# cd and then records; a `cd` function of your own must call __rilk_record
# after changing directory. Everything here is POSIX: variables are global
# and named __rilk_*, and each is read with a default (set -u). Nothing in
# it ends the shell under set -e: every command substitution turns errexit
# off inside, and the commands run as \command, which no alias replaces.

case $- in
  *i*) ;;
  *) return 0 ;;
esac

# A variable of the file's own made readonly by the user would fail every
# recording: then the file sets nothing up, and says so once.
case $(readonly -p) in
  *" __rilk"*)
    \command printf '%s\n' 'rilk: a variable named __rilk_* is read-only, so nothing is set up' >&2
    return 0
    ;;
esac

# Records $PWD when it differs from the directory recorded last. A failure
# is reported once; the same report is not repeated until a recording has
# succeeded again or the report changes.
__rilk_record() {
  [ "$PWD" = "${__rilk_last_dir-}" ] && return 0
  __rilk_last_dir=$PWD
  # The sentinel keeps the report's trailing newlines.
  __rilk_err=$(set +e; \command rilk -add 2>&1 </dev/null >/dev/null; \command printf x)
  __rilk_err=${__rilk_err%x}
  if [ -z "$__rilk_err" ]; then
    __rilk_last_error=
  elif [ "$__rilk_err" != "${__rilk_last_error-}" ]; then
    __rilk_last_error=$__rilk_err
    \command printf 'rilk: recording %s failed: %s\n' \
      "$(\command printf '%s\n' "$PWD" | __rilk_visible)" \
      "$(\command printf '%s' "$__rilk_err" | __rilk_visible)" >&2
  fi
  return 0
}

# Copies its input with each C0 control character as ^X (^[ for ESC, ^?
# for DEL), each C1 control (U+0080 to U+009F) as U+FFFD and the line
# breaks as ^J, the last one left out, so that a report cannot move the
# cursor or change the terminal.
__rilk_visible() {
  LC_ALL=C \command awk '
    BEGIN { for (i = 1; i < 32; i++) m[sprintf("%c", i)] = "^" sprintf("%c", i + 64); m["\177"] = "^?"; for (i = 128; i < 160; i++) c1["\302" sprintf("%c", i)] = 1 }
    { if (NR > 1) printf "^J"; n = length($0); for (i = 1; i <= n; i++) { c = substr($0, i, 1); if (substr($0, i, 2) in c1) { printf "%s", "\357\277\275"; i++ } else printf "%s", ((c in m) ? m[c] : c) } }'
}

# The shell's own cd, then the recording; the status is cd's.
__rilk_cd() {
  \command cd "$@" || return
  __rilk_record
}

# Shows the picker on the terminal and changes to the chosen directory. The
# picker's screen goes to standard output; only its standard error, where
# the result line or the report arrives, is captured. The user's own cancel
# (Ctrl-C, Ctrl-D) returns 1 without a word; any other failure prints the
# report and returns rilk's status.
#
# rilk runs with the stop signal ignored: the picker's Ctrl-Z, which would
# stop a job that the shell cannot resume from inside a command
# substitution, does nothing. A child sh runs it as a job of its own
# (set -m), so that the stop request reaches rilk alone: in ksh93 the
# command substitution runs in the shell itself, which takes the request
# as its own. That sh starts with its standard error thrown away, and takes
# the captured one from descriptor 4: in a directory that has been removed
# it would complain about it at start.
__rilk_jump() {
  # The status rides after the last "/" so that no trailing newline of the
  # output is lost to the command substitution.
  { __rilk_out=$(set +e; \command sh -c 'exec 2>&4 4>&-; set -m; trap "" TSTP; rilk' 4>&1 2>/dev/null >&3 3>&-; \command printf '/%d' "$?"); } 3>&1
  __rilk_rc=${__rilk_out##*/}
  __rilk_out=${__rilk_out%/*}
  if [ "$__rilk_rc" = 0 ]; then
    # The result line is the directory and exactly one newline. A relative
    # name is taken from here, not from CDPATH.
    __rilk_out=${__rilk_out%?}
    case $__rilk_out in /*) ;; *) __rilk_out=./$__rilk_out ;; esac
    __rilk_cd "$__rilk_out"
    return
  fi
  case $__rilk_out in
    'panic: ^C
' | 'panic: ^D
') return 1 ;;
  esac
  \command printf '%s' "$__rilk_out" >&2
  return "$__rilk_rc"
}

# Whether $1 can be the jump command: a plain name that is not one of this
# file's, nor a builtin, keyword, alias or function of the shell (the jump
# command of an earlier sourcing aside), nor a command the file runs.
__rilk_usable_name() {
  case $1 in
    '' | [!A-Za-z_]* | *[!A-Za-z0-9_]* | __rilk*) return 1 ;;
    awk | cd | command | printf | rilk | sh) return 1 ;;
  esac
  [ "$1" = "${__rilk_jump_name-}" ] && return 0
  case $(set +e; \command -v "$1" 2>/dev/null) in
    '' | /*) return 0 ;;
  esac
  return 1
}

__rilk_name=${RILK_JUMP-rj}
if __rilk_usable_name "$__rilk_name"; then
  eval "$__rilk_name() { __rilk_jump; }"
  __rilk_jump_name=$__rilk_name
else
  \command printf 'rilk: RILK_JUMP is not a usable command name: %s\n' \
    "$(\command printf '%s\n' "$__rilk_name" | __rilk_visible)" >&2
fi
unset __rilk_name

# The user's own cd alias, if any, is put aside while the lines below are
# read: it would be expanded in the name of the cd function. Put back, it
# runs that function in turn.
__rilk_cd_alias=$(set +e; \command alias cd 2>/dev/null) || __rilk_cd_alias=
case $__rilk_cd_alias in
  cd=* | 'alias cd='*) \command unalias cd ;;
  *) __rilk_cd_alias= ;;
esac
if [ -n "${YASH_VERSION-}" ]; then
  # yash runs YASH_AFTER_CD after every change of directory, pushd and popd
  # included.
  case " ${YASH_AFTER_CD-} " in
    *' __rilk_record '*) ;;
    *) eval 'YASH_AFTER_CD=(${YASH_AFTER_CD+"$YASH_AFTER_CD"} __rilk_record)' ;;
  esac
else
  cd() { __rilk_cd "$@"; }
fi
if [ -n "$__rilk_cd_alias" ]; then
  eval "\\command alias ${__rilk_cd_alias#alias }"
fi
unset __rilk_cd_alias
__rilk_record

# Completion (yash) ----------------------------------------------------------
#
# rilk's two options, each with what it does, as its first word; nothing
# after it. yash finds a completion function by its name, completion/rilk,
# which only yash can parse, hence the eval.
if [ -n "${YASH_VERSION-}" ]; then
  eval 'function completion/rilk {
    if [ "${WORDS[#]}" -le 1 ]; then
      complete -D "record the working directory" -- -add
      complete -D "print the usage text" -- -h
    fi
  }'
fi
