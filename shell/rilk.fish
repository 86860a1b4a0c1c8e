# rilk integration for fish. Source it from ~/.config/fish/config.fish:
#
#   source /usr/share/rilk/rilk.fish
#
# It records the working directory with `rilk -add` whenever it changes (an
# event on PWD, and once when sourced), and defines the command `rj` (another
# name can be set in RILK_JUMP before sourcing) that shows the picker and
# changes to the chosen directory. A fish that is not interactive (a
# script, fish -c, every fish that a program starts) gets nothing of it.
#
# The builtins that a function of the user's could replace are called as
# `builtin NAME`, and the commands as `command NAME`.

status is-interactive; or return 0

# Records $PWD when it differs from the directory recorded last. A failure
# is reported once; the same report is not repeated until a recording has
# succeeded again or the report changes.
function __rilk_record --on-variable PWD
    builtin test "$PWD" = "$__rilk_last_dir"; and return 0
    set -g __rilk_last_dir $PWD
    # read -z takes the whole report, trailing newlines included.
    set -l err
    # fish reports a missing command itself, on the terminal rather than
    # into the pipe, so that case is checked first.
    if command -q rilk
        command rilk -add </dev/null >/dev/null 2>| builtin read -z err
    else
        set err "rilk: command not found"\n
    end
    if builtin test -z "$err"
        set -g __rilk_last_error
    else if builtin test "$err" != "$__rilk_last_error"
        set -g __rilk_last_error $err
        builtin printf 'rilk: recording %s failed: %s\n' \
            (builtin printf '%s\n' "$PWD" | __rilk_visible) \
            (builtin printf '%s' "$err" | __rilk_visible) >&2
    end
    return 0
end

# Copies its input with each C0 control character as ^X (^[ for ESC, ^?
# for DEL), each C1 control (U+0080 to U+009F) as U+FFFD and the line
# breaks as ^J, the last one left out, so that a report cannot move the
# cursor or change the terminal.
function __rilk_visible
    LC_ALL=C command awk '
        BEGIN { for (i = 1; i < 32; i++) m[sprintf("%c", i)] = "^" sprintf("%c", i + 64); m["\177"] = "^?"; for (i = 128; i < 160; i++) c1["\302" sprintf("%c", i)] = 1 }
        { if (NR > 1) printf "^J"; n = length($0); for (i = 1; i <= n; i++) { c = substr($0, i, 1); if (substr($0, i, 2) in c1) { printf "%s", "\357\277\275"; i++ } else printf "%s", ((c in m) ? m[c] : c) } }'
end

# Shows the picker on the terminal and sets __rilk_dir to the chosen
# directory, ready for cd. The picker's screen goes to standard output;
# only its standard error, where the result line or the report arrives, is
# piped into read -z, which keeps every byte. The user's own cancel
# (Ctrl-C, Ctrl-D) returns 1 without a word; any other failure prints the
# report and returns rilk's status.
#
# rilk runs with the stop signal ignored (fish has no way to ignore it, so
# sh sets it up): the picker's Ctrl-Z would stop rilk while fish waits on
# the pipe, and leave the terminal to a stopped job; it does nothing. That
# sh starts with its standard error thrown away (in a directory that has
# been removed it would complain about it at start), and its standard
# output in the pipe: it hands that to rilk as standard error, and the
# terminal as standard output.
function __rilk_pick
    set -l out
    command sh -c 'exec 2>&1 >&3 3>&-; trap "" TSTP; exec rilk' 3>/dev/tty 2>/dev/null | builtin read -z out
    set -l rc $pipestatus[1]
    if builtin test $rc -eq 0
        # The result line is the directory and exactly one newline: split
        # once at the last newline, from the right, dir[1] is the directory.
        # A substitution ending in string split keeps the pieces as split,
        # so newlines inside the directory stay.
        set -l dir (builtin string split -r -m1 \n -- "$out")
        # A relative name is taken from here, not from CDPATH.
        builtin string match -q -- '/*' "$dir[1]"; or set dir[1] ./$dir[1]
        set -g __rilk_dir $dir[1]
        return 0
    end
    switch "$out"
        case 'panic: ^C'\n'*' 'panic: ^D'\n'*'
            return 1
    end
    builtin printf '%s' "$out" >&2
    return $rc
end

# The jump command: the picker, then a change to the chosen directory.
function __rilk_jump
    __rilk_pick; and builtin cd -- "$__rilk_dir"
end

# Whether $argv[1] can be the jump command: a plain name, one line, that
# is not one of this file's, nor a builtin or function of the shell (the
# jump command of an earlier sourcing aside), nor a command the file runs.
function __rilk_usable_name
    builtin string match -qr '^[A-Za-z_][A-Za-z0-9_-]*\z' -- "$argv[1]"; or return 1
    builtin string match -q '__rilk*' -- "$argv[1]"; and return 1
    builtin contains -- "$argv[1]" awk rilk sh; and return 1
    builtin test "$argv[1]" = "$__rilk_jump_name"; and return 0
    switch (builtin type -t -- "$argv[1]" 2>/dev/null)
        case builtin function
            return 1
    end
    return 0
end

function __rilk_install
    set -l name rj
    set -q RILK_JUMP; and set name $RILK_JUMP
    if __rilk_usable_name "$name"
        function $name --description 'Jump to a recent directory'
            __rilk_jump
        end
        set -g __rilk_jump_name $name
    else
        builtin printf 'rilk: RILK_JUMP is not a usable command name: %s\n' \
            (builtin printf '%s\n' "$name" | __rilk_visible) >&2
    end
end
__rilk_install
functions -e __rilk_install
__rilk_record

# Key binding ----------------------------------------------------------------
#
# Opt-in: with RILK_KEY set before sourcing, to a key as bind writes it (\em
# is Alt-m, the key bound when RILK_KEY is empty), that key shows the picker
# below the command line, in the default mode (emacs keys, and vi's normal
# mode) and in vi's insert mode. After a jump the handlers of fish_prompt
# run (cd has run those of PWD) and the prompt is drawn again in place,
# whatever its number of lines, with the command line and the cursor as
# they were. A cancel draws it as it was.
function __rilk_key
    set -l rc $status
    # The picker starts on the line below the cursor.
    builtin printf '\n'
    __rilk_pick
    set -l pick $status
    if builtin test $pick -eq 0; and builtin cd -- "$__rilk_dir"
        __rilk_return $rc
        emit fish_prompt
    else if builtin test $pick -ne 1
        # A report, of rilk or of cd, stays on the screen and the prompt
        # comes below it, drawn from its last line upwards.
        builtin string repeat -N \n --count=(builtin math (builtin count (fish_prompt)) - 1)
        commandline -f repaint
        return $rc
    end
    # The picker leaves the cursor on the second line of its area: clear
    # the area and go back to the line of the cursor, where the repaint
    # starts.
    builtin printf '\e[1A\e[J\e[1A\r'
    commandline -f repaint
    return $rc
end

function __rilk_return
    return $argv[1]
end

function __rilk_key_install
    set -q RILK_KEY; or return 0
    set -l key $RILK_KEY
    builtin test -n "$key"; or set key \em
    bind -M default -- $key __rilk_key
    bind -M insert -- $key __rilk_key
end
__rilk_key_install
functions -e __rilk_key_install
