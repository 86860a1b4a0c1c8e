# rilk integration for nushell. Add to the end of config.nu:
#
#   source /usr/share/rilk/rilk.nu
#
# It records the working directory with `rilk -add` after every change of
# directory (a hook in $env.config.hooks.env_change.PWD, after the user's
# own, and once when sourced), and defines the command `rj` that shows the
# picker and changes to the chosen directory. Another name is an alias of
# the user's own after the source line: `alias cdr = rj`.
#
# Nothing is set up in a shell that is not interactive (a script, nu -c).
# The hook never fails and leaves $env.LAST_EXIT_CODE as it was. Its state
# is a record in $env.__rilk, which, not being a string, is never passed to
# the programs the shell starts.

# The text with each control character as ^X (^[ for ESC, ^? for DEL), line
# breaks too, and each C1 control (U+0080 to U+009F) as U+FFFD, so that a
# report cannot move the cursor or change the terminal.
def __rilk_visible [text: string]: nothing -> string {
  $text | split chars | each {|c|
    let b = ($c | encode utf-8)
    let n = ($b | bytes length)
    if $n == 1 and ($b | into int) < 32 {
      '^' + (char --integer (($b | into int) + 64))
    } else if $n == 1 and ($b | into int) == 127 {
      '^?'
    } else if $n == 2 and ($b | bytes at 0..0 | into int) == 0xc2 and ($b | bytes at 1..1 | into int) < 0xa0 {
      "\u{fffd}"
    } else {
      $c
    }
  } | str join
}

# Bytes as text; a byte that is not UTF-8 becomes U+FFFD.
def __rilk_text []: any -> string {
  if ($in | describe) == binary { $in | decode utf-8 } else { $in | into string }
}

# Records $env.PWD when it differs from the directory recorded last. A
# failure is reported once; the same report is not repeated until a
# recording has succeeded again or the report changes.
def --env __rilk_record [] {
  let status = $env.LAST_EXIT_CODE?
  try {
    let state = ($env.__rilk? | default {dir: null, error: ''})
    let dir = $env.PWD
    if $dir != $state.dir {
      let err = try {
        # Only the report is caught; a failing rilk raises nothing here.
        # rilk -add reads nothing, so its input stays as it is: handing it
        # an empty one would cost more than the recording.
        ^rilk -add o> /dev/null e>| collect | __rilk_text
      } catch {
        "rilk: command not found\n"
      }
      if $err == '' {
        $env.__rilk = {dir: $dir, error: ''}
      } else {
        $env.__rilk = {dir: $dir, error: $err}
        if $err != $state.error {
          let report = ($err | str replace -r '\n$' '')
          print -e $"rilk: recording (__rilk_visible $dir) failed: (__rilk_visible $report)"
        }
      }
    }
  }
  if $status != null { $env.LAST_EXIT_CODE = $status }
}

# Shows the picker on the terminal and sets $env.__rilk_dir to the chosen
# directory, ready for cd; returns rilk's status. sh runs rilk with the stop
# signal ignored, so that the picker's Ctrl-Z does nothing (nushell waits
# for the answer and could not continue a stopped picker), and hands back
# the result line or the report with the status after the last "/". The
# user's own cancel (Ctrl-C, Ctrl-D) gives 1 without a word; any other
# failure prints the report.
def --env __rilk_pick []: nothing -> int {
  let out = try {
    do { ^sh -c 'trap "" TSTP; rilk 2>&1 >/dev/tty; printf "/%d" "$?"' } | complete | get stdout | into binary
  } catch {
    "sh: command not found\n/127" | into binary
  }
  let slash = ($out | bytes index-of --end 0x[2f])
  let rc = ($out | bytes at ($slash + 1).. | decode utf-8 | into int)
  let text = ($out | bytes at ..<$slash)
  if $rc == 0 {
    # The result line is the directory and exactly one newline.
    let name = ($text | bytes at ..<(($text | bytes length) - 1))
    let dir = ($name | decode utf-8)
    if ($dir | encode utf-8) != $name {
      print -e $"rilk: nushell cannot work in (__rilk_visible $dir): the name is not UTF-8"
      return 2
    }
    # cd drops the control characters of its argument, tab and newline
    # excepted (and an escape sequence whole), so it would land elsewhere.
    if $dir =~ '[\x01-\x08\x0b-\x1f]' {
      print -e $"rilk: nushell cannot work in (__rilk_visible $dir): its cd drops control characters"
      return 2
    }
    # A relative name is taken from here, whatever it starts with; cd drops
    # a trailing newline of its argument, but not before a "/".
    let dir = (if ($dir | str starts-with '/') { $dir } else { './' + $dir })
    $env.__rilk_dir = (if ($dir | str ends-with '/') { $dir } else { $dir + '/' })
    return 0
  }
  if $text == ("panic: ^C\n" | into binary) or $text == ("panic: ^D\n" | into binary) {
    return 1
  }
  print -e -n ($text | decode utf-8)
  $rc
}

# The jump command: the picker, then a change to the chosen directory. Its
# status is rilk's, or that of cd.
def --env rj [] {
  let rc = (__rilk_pick)
  if $rc == 0 {
    cd $env.__rilk_dir
    hide-env __rilk_dir
  } else {
    ^sh -c 'exit "$1"' sh $rc
  }
}

# Completion -----------------------------------------------------------------
#
# rilk's two options, each with what it does. nushell completes a flag in
# its own notation, --add, which rilk takes as well as -add; the
# declaration passes every word to rilk as it is.
extern rilk [
  --add # record the working directory
  -h # print the usage text
]

# Key binding ----------------------------------------------------------------
#
# Opt-in: with $env.RILK_KEY set before the source line, that key shows the
# picker below the command line, in emacs keys and in both vi modes. The
# key is a record as the keybindings take it, {modifier: alt, keycode:
# char_m} (Alt-m, the key bound when RILK_KEY is empty). After a jump the
# hooks run and the prompt is drawn again in place, in the new directory,
# with the command line and the cursor as they were; a cancel leaves the
# screen as it was.
def --env __rilk_key [] {
  let status = $env.LAST_EXIT_CODE?
  # The line editor draws the prompt again from the line of the cursor, so
  # the lines of the prompt above it are cleared too.
  let above = (try {
    let prompt = $env.PROMPT_COMMAND? | default ''
    let text = (if ($prompt | describe) == closure { do $prompt } else { $prompt })
    ($text | into string | split row "\n" | length) - 1
  } catch { 0 })
  # The picker starts on the line below the cursor.
  print -n "\n"
  let rc = (__rilk_pick)
  if $rc == 0 {
    try { cd $env.__rilk_dir }
    hide-env -i __rilk_dir
  }
  if $rc == 0 or $rc == 1 {
    # The picker leaves the cursor on the second line of its area: clear
    # the area, and the prompt, from the first line of the prompt.
    print -n ("\e[1A\e[J\e[1A" + (if $above > 0 { $"\e[($above)A" } else { '' }) + "\r\e[J")
  }
  # nushell sets $env.LAST_EXIT_CODE from the status of the key's command:
  # the status it had is given back by a command that ends with it.
  if $status != null and $status != 0 { ^sh -c 'exit "$1"' sh $status }
}

# The key as a record of two plain words, or nothing (with a message).
def __rilk_key_setting [] {
  let key = $env.RILK_KEY
  if ($key | is-empty) { return {modifier: alt, keycode: char_m} }
  let word = '^[a-z0-9_]+$'
  if ($key | describe) =~ '^record' and ($key.modifier? | describe) == string and ($key.keycode? | describe) == string and $key.modifier =~ $word and $key.keycode =~ $word {
    return {modifier: $key.modifier, keycode: $key.keycode}
  }
  print -e $"rilk: RILK_KEY is not a key as the keybindings take it, {modifier: alt, keycode: char_m}: (__rilk_visible ($key | to nuon))"
  null
}

if $nu.is-interactive and ($env.RILK_KEY? != null) {
  let key = (__rilk_key_setting)
  if $key != null {
    # Named by its key: sourcing again binds that key once, another key too.
    let name = $"rilk_($key.modifier)_($key.keycode)"
    $env.config.keybindings = ($env.config.keybindings | where name != $name | append {
      name: $name
      modifier: $key.modifier
      keycode: $key.keycode
      mode: [emacs vi_insert vi_normal]
      event: {send: executehostcommand, cmd: '__rilk_key'}
    })
  }
}

if $nu.is-interactive {
  # The hook goes after the user's own, in place of the one that an earlier
  # source of this file put there.
  let hooks = ($env.config.hooks.env_change.PWD? | default [])
  let others = ($hooks | where {|h| ($h | describe) !~ '^closure' or (view source $h) !~ '__rilk_record' })
  $env.config.hooks.env_change.PWD = ($others | append {|_, _| __rilk_record })
  __rilk_record
}
