# rilk integration for tcsh. Source it from ~/.tcshrc:
#
#   source /usr/share/rilk/rilk.tcsh
#
# It records the working directory with `rilk -add` after every change of
# directory (the cwdcmd alias, and once when sourced), and defines the alias
# `rj` (another name can be set with `setenv RILK_JUMP` before sourcing)
# that shows the picker and changes to the chosen directory. tcsh runs no
# cwdcmd inside a foreach or while loop, so the precmd alias also records
# the directory when it is not the one recorded last.
#
# tcsh has a single cwdcmd and a single precmd: those already defined when
# this file is sourced are kept, word for word, and run first, through
# eval, which gives them their redirections (tcsh itself runs these
# aliases without), with the status of the last command. An alias defined later replaces rilk's; end it with
# `; __rilk_record` (cwdcmd) or `; __rilk_check` (precmd) to keep
# recording.
#
# The work is done by sh. An alias run inside "`...`" keeps every byte of
# its arguments, which a command written there directly would not, and the
# quoted substitution keeps every byte of the output but the line breaks.
# Nothing is set up in a shell without a prompt (a script).

if ( $?prompt ) then

# The rest of the file is read with tcsh's own history characters and
# backslash_quote off, whatever the user's settings: the scripts below keep
# every character as written.
if ( $?histchars ) then
  set __rilk_histchars = $histchars:q
  unset histchars
endif
if ( $?backslash_quote ) then
  set __rilk_backslash_quote
  unset backslash_quote
endif

set __rilk_nl = '\
'

# An sh function that copies its input with each C0 control character as
# ^X (^[ for ESC, ^? for DEL), each C1 control (U+0080 to U+009F) as
# U+FFFD and the line breaks as ^J, the last one left out, so that a report
# cannot move the cursor or change the terminal.
set __rilk_visible_sh = 'visible() {\
  LC_ALL=C awk '\''\
    BEGIN { for (i = 1; i < 32; i++) m[sprintf("%c", i)] = "^" sprintf("%c", i + 64); m[sprintf("%c", 127)] = "^?"; for (i = 128; i < 160; i++) c1[sprintf("%c%c", 194, i)] = 1 }\
    { if (NR > 1) printf "^J"; n = length($0); for (i = 1; i <= n; i++) { c = substr($0, i, 1); if (substr($0, i, 2) in c1) { printf "%c%c%c", 239, 191, 189; i++ } else printf "%s", ((c in m) ? m[c] : c) } }'\''\
}\
'

# Runs rilk -add and prints its report, if any, made visible; when that
# differs from the report given as $1 (the last one shown), it also tells
# the user, with the directory.
set __rilk_record_sh = ${__rilk_visible_sh:q}'\
err=$(rilk -add 2>&1 </dev/null >/dev/null; printf x)\
err=${err%x}\
[ -z "$err" ] && exit 0\
err=$(printf "%s" "$err" | visible)\
[ "$err" = "${1-}" ] ||\
  printf "rilk: recording %s failed: %s\n" "$(printf "%s\n" "$PWD" | visible)" "$err" >&2\
printf "%s\n" "$err"\
exit 0'

# Shows the picker and prints the tcsh command that ends the jump: a chdir
# to the chosen directory with every ASCII byte quoted and each line break
# given as a variable, or the status to return. The picker's screen goes
# to the terminal on standard error; its result line or report is caught.
# A relative name is made ./NAME, which cdpath does not redirect. tcsh runs
# "`...`" in its own process group with the stop signal ignored, and so
# does this: the picker's Ctrl-Z does nothing.
set __rilk_jump_sh = 'trap "" TSTP\
{ out=$(rilk 2>&1 >&3 3>&-; printf "/%d" "$?"); } 3>&2\
rc=${out##*/}\
out=${out%/*}\
if [ "$rc" = 0 ]; then\
  out=${out%?}\
  case $out in /*) ;; *) out=./$out ;; esac\
  printf "%sx" "$out" | LC_ALL=C awk '\''\
    BEGIN { for (i = 1; i < 128; i++) ascii[sprintf("%c", i)] = 1; printf "%s", "chdir " }\
    { if (NR > 1) out = out "${__rilk_nl:q}"; n = length($0); for (i = 1; i <= n; i++) { c = substr($0, i, 1); out = out ((c in ascii) ? "\\" c : c) } }\
    END { printf "%s\n", substr(out, 1, length(out) - 2) }'\''\
  exit 0\
fi\
nl=$(printf "\nx")\
case $out in\
  "panic: ^C${nl%x}" | "panic: ^D${nl%x}") echo "set status = 1"; exit 0 ;;\
esac\
printf "%s" "$out" >&2\
echo "set status = $rc"'

# __rilk_record (cwdcmd) notes the directory and keeps what __rilk_add
# prints as the last report (empty after a success); __rilk_check (precmd)
# records when $cwd is not the directory recorded last, through eval, since
# tcsh expands no alias after an if.
# __rilk_jump reads the command that ends the jump and runs it; the picker
# runs from "/", in the subshell of the command substitution with no
# cwdcmd, so that a working directory that has been removed gives sh
# nothing to complain about.
alias __rilk_add '\sh -c $__rilk_record_sh:q sh $__rilk_last_error:q'
alias __rilk_record 'set __rilk_dir = $cwd:q; set __rilk_last_error = "`__rilk_add`"'
alias __rilk_check 'if ( ( $cwd:q == $__rilk_dir:q ) == 0 ) eval __rilk_record'
alias __rilk_pick 'unalias cwdcmd; chdir /; \sh -c $__rilk_jump_sh:q sh'
alias __rilk_jump 'set __rilk_then = "`__rilk_pick`"; eval "$__rilk_then"'

# The jump command is a plain name, one line, that is not one of this
# file's, nor a builtin or keyword of tcsh, nor an alias (the jump command
# of an earlier sourcing aside), nor a command the file runs. sh looks at
# it, with every byte.
set __rilk_name_sh = ${__rilk_visible_sh:q}'\
rest=$(printf "%s" "$1" | tr -d A-Za-z0-9_-; printf x)\
usable=\
case $rest$1 in\
  x) ;;\
  "x$2") exit 0 ;;\
  x[A-Za-z_]*) usable=1 ;;\
esac\
case $1 in\
  __rilk* | awk | rilk | sh) usable= ;;\
  alias | alloc | bg | bindkey | break | breaksw | builtins | bye | case | cd | chdir | complete | continue | cwdcmd | default | dirs | echo | echotc | else | end | endif | endsw | eval | exec | exit | fg | filetest | foreach | glob | goto | hashstat | history | hup | if | jobcmd | jobs | kill | limit | log | login | logout | ls-F | newgrp | nice | nohup | notify | onintr | periodic | popd | postcmd | precmd | printenv | pushd | rehash | repeat | sched | set | setenv | settc | setty | shift | source | stop | suspend | switch | telltc | termio | then | time | umask | unalias | uncomplete | unhash | unlimit | unset | unsetenv | wait | where | which | while) usable= ;;\
esac\
[ -n "$usable" ] && [ -z "$3" ] && exit 0\
printf "rilk: RILK_JUMP is not a usable command name: %s\n" "$(printf "%s\n" "$1" | visible)" >&2\
exit 1'
if ( $?RILK_JUMP ) then
  set __rilk_name = $RILK_JUMP:q
else
  set __rilk_name = rj
endif
if ( $?__rilk_jump_name == 0 ) set __rilk_jump_name = ''
\sh -c $__rilk_name_sh:q sh $__rilk_name:q $__rilk_jump_name:q "`alias $__rilk_name:q`"
if ( $status == 0 ) then
  alias $__rilk_name:q __rilk_jump
  set __rilk_jump_name = $__rilk_name:q
endif
unset __rilk_name __rilk_name_sh

if ( $?__rilk_dir == 0 ) set __rilk_dir = ''
if ( $?__rilk_last_error == 0 ) set __rilk_last_error = ''

# The user's own precmd runs first, with the status of the last command.
if ( ( "`alias precmd`" =~ *__rilk_check* ) == 0 ) then
  if ( "`alias precmd`" == "" ) then
    alias precmd __rilk_check
  else
    set __rilk_user_precmd = "`alias precmd`"
    alias precmd 'eval "set status = $status; "$__rilk_user_precmd:q; __rilk_check'
  endif
endif
if ( ( "`alias cwdcmd`" =~ *__rilk_record* ) == 0 ) then
  if ( "`alias cwdcmd`" == "" ) then
    alias cwdcmd __rilk_record
  else
    set __rilk_user_cwdcmd = "`alias cwdcmd`"
    alias cwdcmd 'eval "set status = $status; "$__rilk_user_cwdcmd:q; __rilk_record'
  endif
  __rilk_record
endif

if ( $?__rilk_backslash_quote ) then
  unset __rilk_backslash_quote
  set backslash_quote
endif
if ( $?__rilk_histchars ) then
  set histchars = $__rilk_histchars:q
  unset __rilk_histchars
endif

endif

# Completion -----------------------------------------------------------------
#
# rilk's two options, -add (record the working directory) and -h (print the
# usage text), as its first word. tcsh reads completions
# from no directory of its own, so they come with this file, in scripts too.
complete rilk 'p/1/(-add -h)/'
