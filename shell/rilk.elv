# rilk integration for elvish. Add to ~/.config/elvish/rc.elv:
#
#   eval (slurp < /usr/share/rilk/rilk.elv)
#
# It records the working directory with `rilk -add` after every change of
# directory (the after-chdir hook, and once when evaluated), and puts the
# command `rj` (another name can be set in E:RILK_JUMP before that line)
# into the REPL: it shows the picker and changes to the chosen directory.
# An elvish without a REPL (a script, elvish -c) gets nothing of it.
#
# eval drops this file's namespace when it ends; what must outlive it is
# captured by the hook and the jump command, which the REPL keeps. rilk is
# run through sh, which keeps its report and its status apart from
# elvish's exceptions. That sh starts with its standard error thrown away:
# in a directory that has been removed it would complain about it at
# start.

use builtin
use re
use str

# Only the REPL has the edit: module.
var interactive = (bool ?(eval 'nop $edit:prompt'))

var last-dir = ''
var last-error = ''

# Puts $s as one string with each C0 control character as ^X (^[ for ESC,
# ^? for DEL), line breaks too, and each C1 control (U+0080 to U+009F) as
# U+FFFD, so that a report cannot move the cursor or change the terminal.
var visible = {|s|
  print $s"\n" | e:env LC_ALL=C awk '
    BEGIN { for (i = 1; i < 32; i++) m[sprintf("%c", i)] = "^" sprintf("%c", i + 64); m["\177"] = "^?"; for (i = 128; i < 160; i++) c1["\302" sprintf("%c", i)] = 1 }
    { if (NR > 1) printf "^J"; n = length($0); for (i = 1; i <= n; i++) { c = substr($0, i, 1); if (substr($0, i, 2) in c1) { printf "%s", "\357\277\275"; i++ } else printf "%s", ((c in m) ? m[c] : c) } }' | slurp
}

# Records $pwd when it differs from the directory recorded last. A failure
# is reported once; the same report is not repeated until a recording has
# succeeded again or the report changes. Nothing here throws. The mark
# below names the hook, so that evaluating the file again replaces it.
var record = {|@_|
  nop __rilk-record
  try {
    if (not-eq $pwd $last-dir) {
      set last-dir = $pwd
      var err = (e:sh -c 'rilk -add 2>&1 </dev/null >/dev/null; exit 0' 2>/dev/null | slurp)
      if (eq $err '') {
        set last-error = ''
      } elif (not-eq $err $last-error) {
        set last-error = $err
        var report = (str:trim-suffix $err "\n")
        print 'rilk: recording '($visible $pwd)' failed: '($visible $report)"\n" >&2
      }
    }
  } catch e {
    nop
  }
}

# Shows the picker on the terminal and changes to the chosen directory. sh
# runs rilk as a job of its own with the stop signal ignored, so that the
# picker's Ctrl-Z does nothing, and hands back the result line or the
# report with the status after the last "/". The user's own cancel (Ctrl-C,
# Ctrl-D) returns without a word; any other failure prints the report and
# throws the exception of a command that exited with rilk's status.
var jump = {
  var out = (e:sh -c 'set -m; trap "" TSTP; rilk 2>&1 >/dev/tty; printf "/%d" "$?"' 2>/dev/null | slurp)
  var slash = (str:last-index $out /)
  var rc = $out[(+ $slash 1)..]
  set out = $out[..$slash]
  if (eq $rc 0) {
    # The result line is the directory and exactly one newline.
    cd (str:trim-suffix $out "\n")
  } elif (or (eq $out "panic: ^C\n") (eq $out "panic: ^D\n")) {
    nop
  } else {
    print $out >&2
    e:sh -c 'exit "$1"' sh $rc
  }
}

# Whether $name can be the jump command: a plain name, one line, that is
# not one of this file's, nor a builtin or special command of elvish, nor a
# command the file runs.
var usable = {|name|
  and (re:match '^[A-Za-z_][A-Za-z0-9_-]*$' $name) ^
    (not (str:has-prefix $name __rilk)) ^
    (not (has-value [awk cd env rilk sh] $name)) ^
    (not (has-key $builtin: $name'~')) ^
    (not (has-value [and coalesce defer del fn for if or pragma set tmp try use var while] $name))
}

if $interactive {
  var name = rj
  if (has-env RILK_JUMP) { set name = $E:RILK_JUMP }
  if ($usable $name) {
    edit:add-var $name'~' $jump
  } else {
    print 'rilk: RILK_JUMP is not a usable command name: '($visible $name)"\n" >&2
  }

  # The hook goes last in after-chdir, in place of the one that an earlier
  # evaluation of this file put there (the mark in its body tells).
  var ours = {|f| try { str:contains $f[body] __rilk-record } catch { put $false } }
  var others = [(each {|f| if (not ($ours $f)) { put $f } } $after-chdir)]
  set after-chdir = [$@others $record]
  $record
}

# Completion -----------------------------------------------------------------
#
# rilk's two options, each with what it does, as its first word; nothing
# after it. A script has no edit: module, hence the eval in a try.
try {
  eval 'set edit:completion:arg-completer[rilk] = {|@words|
    if (== (count $words) 2) {
      edit:complex-candidate -add &code-suffix=" " &display="-add (record the working directory)"
      edit:complex-candidate -h &code-suffix=" " &display="-h (print the usage text)"
    }
  }'
} catch { nop }

# Key binding ----------------------------------------------------------------
#
# Opt-in: with E:RILK_KEY set before the eval line, to a key as elvish's
# bindings name it (Alt-m, the key bound when RILK_KEY is empty), that key
# shows the picker below the command line, in insert mode. After a jump the
# after-chdir hooks (cd runs them) and the before-readline hooks run, and
# the prompt is drawn again in place in the new directory, with the command
# line and the cursor as they were. A cancel leaves the screen as it was; a
# report of rilk stays on it, and the prompt comes below. The edit:
# variables are reached through eval: a script, which has no edit: module,
# must still compile the file.
if (and $interactive (has-env RILK_KEY)) {
  var key = $E:RILK_KEY
  if (eq $key '') { set key = Alt-m }
  var pick-key = {
    # The picker starts on the line below the cursor; its output goes to
    # the terminal itself, not to the editor's notifications.
    print "\n" > /dev/tty
    var out = (e:sh -c 'trap "" TSTP; rilk 2>&1 >/dev/tty </dev/tty; printf "/%d" "$?"' 2>/dev/null | slurp)
    var slash = (str:last-index $out /)
    var rc = $out[(+ $slash 1)..]
    set out = $out[..$slash]
    var cancel = (or (eq $out "panic: ^C\n") (eq $out "panic: ^D\n"))
    if (or (eq $rc 0) $cancel) {
      # The picker leaves the cursor on the second line of its area: clear
      # the area and go back to the line of the cursor, from which the
      # editor draws its lines again.
      print "\e[1A\e[J\e[1A\r" > /dev/tty
    } else {
      # The report stays; the prompt comes below it, as many lines down as
      # the editor goes up to draw it.
      print $out > /dev/tty
      var lines = (count [(eval 'print ($edit:prompt)' | from-lines)])
      print (str:join "" [(repeat (- $lines 1) "\n")]) > /dev/tty
      # The editor draws only what changed, unless told otherwise.
      edit:redraw &full=$true
    }
    if (eq $rc 0) {
      try {
        cd (str:trim-suffix $out "\n")
        eval 'for h $edit:before-readline { $h }'
      } catch e {
        print (to-string $e[reason])"\n" > /dev/tty
      }
    }
  }
  try {
    eval &ns=(ns [&key=$key &pick-key=$pick-key]) 'set edit:insert:binding[$key] = $pick-key'
  } catch {
    print 'rilk: RILK_KEY is not a key as elvish names it, like Alt-m: '($visible $key)"\n" >&2
  }
}
