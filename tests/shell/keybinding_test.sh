#!/usr/bin/env bash
# Drives the opt-in key binding of the rilk integration in a real
# interactive shell, in a tmux pane, under a crafted home (the sandbox of
# lib.sh: a user and mount namespace whose /etc/passwd names a temporary
# directory as root's home).
#
#   keybinding_test.sh SHELL RILK SOURCE_DIR
#
# SHELL is bash, zsh, fish, elvish, xonsh or nushell. Every case compares
# the whole screen and the cursor with what they must be: after a jump,
# the prompt drawn in the new directory with the typed text and the cursor
# where they were; after a cancel, the screen exactly as before the key.
# Exit status 77 means a needed tool is missing.
set -euo pipefail

sh_name=$1
rilk=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
src=$(cd "$3" && pwd)

# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
label=$sh_name
prog=$sh_name
if [[ $sh_name == nushell ]]; then
  prog=nu
  find_nu
fi
need "$prog" tmux unshare sqlite3 od
need_userns
sh_path=$(command -v "$prog")
# The prompt hooks that a cancel runs: none, but nushell runs them after
# every command a key runs.
cancel_hooks=0
# failing WORD: a command line whose status is 1.
failing() { echo "test $1 = x"; }
# The keymaps the key is bound in.
modes=(emacs vi)
# The keys that empty the command line.
kill_line=(C-e C-u)

make_scratch
make_sandbox
mkdir -p "$t/p"
write_passwd "$t/home"

# The rc files: the documented lines, two prompts that show the directory
# (`one` switches to "DIR $ ", `two` to "[DIR]" over "> "), switches to
# emacs and vi keys, hostile options where the shell has them, and a prompt
# hook of the user's own that writes, for prompt number N, p/N.s (the last
# status), p/N.d (the working directory) and last p/N.ok. `keypad` turns
# on application cursor mode, as Debian's zsh does while it edits a line.
case $sh_name in
  bash)
    cat >"$t/bashrc" <<'EOF'
one() { PS1='$PWD $ '; }
two() { PS1='[$PWD]\n> '; }
emacs-keys() { set -o emacs; }
vi-keys() { set -o vi; }
one
__n=0
set -u
PROMPT_COMMAND='__s=$?; __n=$((__n + 1)); printf %s "$__s" >"$T/p/$__n.s"
printf %s "$PWD" >"$T/p/$__n.d"; : >"$T/p/$__n.ok"'
RILK_KEY='\em'
source "$SRC/shell/rilk.bash"
EOF
    cmd=("$sh_path" --noprofile --rcfile "$t/bashrc" -i)
    history_cmd='history >"$T/history"'
    other_key='RILK_KEY='"'"'\ej'"'"'; source "$SRC/shell/rilk.bash"'
    ;;
  zsh)
    cat >"$t/zdot/.zshrc" <<'EOF'
one() { PS1='%/ $ ' }
two() { PS1=$'[%/]\n> ' }
emacs-keys() { bindkey -e }
vi-keys() { bindkey -v }
one
HISTSIZE=1000
__n=0
setopt ksh_arrays no_unset
__mark() {
  local s=$?
  (( ++__n ))
  print -rn -- $s >$T/p/$__n.s
  print -rn -- $PWD >$T/p/$__n.d
  : >$T/p/$__n.ok
}
precmd_functions+=(__mark)
# Application cursor mode while the line editor runs, as Debian's global
# zshrc sets it.
keypad() {
  zle-line-init() { echoti smkx }
  zle-line-finish() { echoti rmkx }
  zle -N zle-line-init
  zle -N zle-line-finish
}
RILK_KEY='^[m'
source $SRC/shell/rilk.zsh
EOF
    cmd=("$sh_path" -d -i)
    history_cmd='fc -ln 1 >$T/history'
    other_key='RILK_KEY='"'"'^[j'"'"'; source $SRC/shell/rilk.zsh'
    ;;
  fish)
    cat >"$t/rc.fish" <<'EOF'
set -g fish_greeting
set -g fish_autosuggestion_enabled 0
function fish_prompt
    if set -q __two
        printf '[%s]\n> ' $PWD
    else
        printf '%s $ ' $PWD
    end
end
function one
    set -e __two
end
function two
    set -g __two
end
function emacs-keys
    set -g fish_key_bindings fish_default_key_bindings
end
function vi-keys
    set -g fish_key_bindings fish_vi_key_bindings
end
# No mode indicator in front of the prompt.
function fish_mode_prompt
end
set -g __n 0
function __mark --on-event fish_prompt
    set -l s $status
    set -g __n (math $__n + 1)
    printf %s $s >$T/p/$__n.s
    printf %s $PWD >$T/p/$__n.d
    true >$T/p/$__n.ok
end
set -g RILK_KEY \em
source $SRC/shell/rilk.fish
EOF
    cmd=("$sh_path" --no-config -i -C "source $t/rc.fish")
    history_cmd='history --reverse >$T/history'
    other_key='set -g RILK_KEY \ej; source $SRC/shell/rilk.fish'
    ;;
  nushell)
    cat >"$t/config.nu" <<EOF
\$env.config.show_banner = false
def --env one [] { \$env.PROMPT_COMMAND = {|| \$"(\$env.PWD) \$ " } }
def --env two [] { \$env.PROMPT_COMMAND = {|| \$"[(\$env.PWD)]\\n> " } }
def --env emacs-keys [] { \$env.config.edit_mode = 'emacs' }
def --env vi-keys [] { \$env.config.edit_mode = 'vi' }
def keypad [] { print -n "\\e[?1h" }
\$env.PROMPT_COMMAND_RIGHT = ''
\$env.PROMPT_INDICATOR = ''
\$env.PROMPT_INDICATOR_VI_INSERT = ''
\$env.PROMPT_INDICATOR_VI_NORMAL = ''
one
\$env.__n = 0
\$env.config.hooks.pre_prompt = [{||
  \$env.__n += 1
  \$"(\$env.LAST_EXIT_CODE)" | save -f \$"(\$env.T)/p/(\$env.__n).s"
  \$env.PWD | save -f \$"(\$env.T)/p/(\$env.__n).d"
  '' | save -f \$"(\$env.T)/p/(\$env.__n).ok"
}]
\$env.RILK_KEY = {modifier: alt, keycode: char_m}
source '$src/shell/rilk.nu'
EOF
    cmd=("$sh_path" --config "$t/config.nu" --env-config /dev/null)
    history_cmd='history | get command | to text | save -f $"($env.T)/history"'
    other_key="\$env.RILK_KEY = {modifier: alt, keycode: char_j}; source '$src/shell/rilk.nu'"
    cancel_hooks=1
    failing() { echo "^test $1 '=' x"; }
    ;;
  elvish)
    # elvish has no exit status: its stand-in is $__s, which `failing` sets
    # and the marker writes. No vi keys.
    mkdir -p "$t/envhome/.config/elvish"
    cat >"$t/envhome/.config/elvish/rc.elv" <<'EOF'
fn one { set edit:prompt = { put $pwd' $ ' } }
fn two { set edit:prompt = { put '['$pwd"]\n> " } }
fn emacs-keys { }
fn keypad { print "\e[?1h" }
set edit:rprompt = { }
one
var __s = 0
var __n = 0
set edit:before-readline = [$@edit:before-readline {
  set __n = (+ $__n 1)
  print $__s > $E:T/p/$__n.s
  print $pwd > $E:T/p/$__n.d
  print > $E:T/p/$__n.ok
}]
set E:RILK_KEY = Alt-m
eval (slurp < $E:SRC/shell/rilk.elv)
EOF
    # Its history lives in a storage daemon that every elvish of the user
    # shares, unless given one of its own.
    cmd=("$sh_path" -sock "$t/elvish.sock" -db "$t/elvish.db")
    history_cmd='each {|e| echo $e[cmd] } [(edit:command-history)] > $E:T/history'
    other_key='set E:RILK_KEY = Alt-j; eval (slurp < $E:SRC/shell/rilk.elv)'
    failing() { echo "set __s = 1 # $1"; }
    modes=(emacs)
    kill_line=(End C-u)
    ;;
  xonsh)
    # On prompt_toolkit, which has the key bindings. The hooks are xonsh's
    # events: on_postcommand keeps the status, on_pre_prompt writes.
    cat >"$t/rc.xsh" <<'EOF'
$RIGHT_PROMPT = ""
$TITLE = "xonsh"
# No suggestion from history drawn after the typed text.
$AUTO_SUGGEST = False
def _one():
    $PROMPT = lambda: $PWD + " $ "
def _two():
    $PROMPT = lambda: "[" + $PWD + "]\n> "
def _emacs():
    $VI_MODE = False
def _vi():
    $VI_MODE = True
def _keypad():
    print("\x1b[?1h", end="", flush=True)
aliases["one"] = _one
aliases["two"] = _two
aliases["emacs-keys"] = _emacs
aliases["vi-keys"] = _vi
aliases["keypad"] = _keypad
_one()
_s = [0]
_n = [0]
@events.on_postcommand
def _mark_status(rtn=0, **_):
    _s[0] = rtn
@events.on_pre_prompt
def _mark(**_):
    _n[0] += 1
    p = $T + "/p/" + str(_n[0])
    open(p + ".s", "w").write(str(_s[0]))
    open(p + ".d", "w").write($PWD)
    open(p + ".ok", "w").close()
$RILK_KEY = "escape m"
source @($SRC + "/shell/rilk.xsh")
EOF
    cmd=("$sh_path" --rc "$t/rc.xsh" -i --shell-type prompt_toolkit)
    history_cmd='open($T + "/history", "w").write("".join(i["inp"].rstrip("\n") + "\n" for i in __xonsh__.history.all_items()))'
    other_key='$RILK_KEY = "escape j"; source @($SRC + "/shell/rilk.xsh")'
    ;;
  *) fail "unknown shell" ;;
esac

start_sandboxed 120 40

prompt=0
# Waits for the next prompt and sets status and dir from its files.
wait_prompt() {
  prompt=$((prompt + 1))
  poll 400 test -e "$t/p/$prompt.ok" || fail "prompt $prompt never came"
  status=$(<"$t/p/$prompt.s")
  dir=$(<"$t/p/$prompt.d")
}

type_text() {
  [[ -z $1 ]] || keys -l "$1"
}

# run LINE: types LINE and Return, and waits for the next prompt.
history=()
run() {
  type_text "$1"
  keys Enter
  [[ -z $1 ]] || history+=("$1")
  wait_prompt
}

# The screen without trailing blanks, then a line with the cursor.
screen() {
  pane_text | sed 's/ *$//' |
    sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
  tmux -S "$sock" display -p -t t 'cursor #{cursor_x},#{cursor_y}'
}

# wait_screen WANT WHAT: waits until the screen is WANT.
wait_screen() {
  local got want
  want=$(printf '%s\n' "$1" | sed 's/ *$//')
  poll 100 screen_is "$want" && return
  fail "$2: the screen is
$got
--- and should be ---
$want"
}

# screen_is WANT: whether the screen is WANT; got is what it is. The
# waits below poll checks like this one, which set their caller's got.
screen_is() {
  got=$(screen)
  [[ $got == "$1" ]]
}

# wait_picker ABOVE WHAT [scrolled]: waits for the picker right below the
# lines ABOVE, at the top of the screen unless it has scrolled.
wait_picker() {
  local got above lead=
  above=$(printf '%s\n' "$1" | sed 's/ *$//')
  [[ -z ${3-} ]] || lead='*'$'\n'
  poll 100 picker_below && return
  fail "$2: the picker is not below the prompt:
$got"
}
# picker_below: the check of wait_picker.
picker_below() {
  got=$(screen)
  [[ $got == $lead"$above"$'\n'"Use the arrow keys"*"Pick a directory"* ]]
}

# render STYLE DIR TEXT: the lines of a prompt as the rc files draw it.
render() {
  case $1 in
    one) printf '%s $ %s' "$2" "$3" ;;
    two) printf '[%s]\n> %s' "$2" "$3" ;;
  esac
}

# The shell's output before a case, above its prompt, comes out differently
# from shell to shell after the terminal's reset: top holds those lines.
top=

# layout LINES [LEFT]: the screen of the lines of top and then LINES, and,
# with LEFT, the cursor at the end of LINES, LEFT columns back.
layout() {
  local last=${1##*$'\n'} rows
  rows=$(printf '%s\n' "$1" | wc -l)
  if [[ -n $top ]]; then
    printf '%s\n' "$top"
    rows=$((rows + $(printf '%s\n' "$top" | wc -l)))
  fi
  printf '%s' "$1"
  [[ -z ${2-} ]] || printf '\ncursor %d,%d' $((${#last} - $2)) $((rows - 1))
}

# settle LINES LEFT WHAT: waits for the screen to end with LINES and the
# cursor at their end, LEFT columns back, and sets top to what is above.
settle() {
  local got n want
  want=$(printf '%s\n' "$1" | sed 's/ *$//')
  n=$(printf '%s\n' "$1" | wc -l)
  poll 100 settled "$1" "$2" && return
  fail "$3: the screen does not end with
$want
--- it is ---
$(screen)"
}
# settled LINES LEFT: the check of settle.
settled() {
  got=$(screen | sed '$d')
  [[ $(printf '%s\n' "$got" | tail -n "$n") == "$want" ]] || return 1
  top=$(printf '%s\n' "$got" | head -n -"$n")
  [[ $(screen) == "$(layout "$1" "$2" | sed 's/ *$//')" ]]
}

db=$t/home/.rilk.db
mkdir "$t/work/from" "$t/work/to" "$t/work/other"
wait_prompt

# key_case MODE STYLE OUTCOME TEXT KEY [bottom]: one case of the table;
# TEXT gets the case's number, so that every typed line is a new one. With
# "bottom" the prompt starts on the last line of the terminal, which then
# scrolls for the picker: the screen must end with the right prompt.
n=0
key_case() {
  local mode=$1 style=$2 outcome=$3 text=$4 key=$5 place=${6-top}
  local what before left want adds shown after now to hooks want_hooks
  n=$((n + 1))
  [[ -z $text ]] || text="$text$n"
  what="$mode mode, $style-line prompt at the $place, $outcome, text '$text', key $key"
  run "$mode-keys"
  run "$style"
  run "cd '$t/work/from'"
  # Newest first: one row the list leaves out, then "other" and "to":
  # the jump is Down and Return. The hook may still be writing.
  sqlite3 -cmd '.timeout 5000' "$db" "DELETE FROM dirs; INSERT INTO dirs VALUES
    ('/newest', '2999-01-01 00:00:03'),
    ('$t/work/other', '2999-01-01 00:00:02'),
    ('$t/work/to', '2999-01-01 00:00:01');"
  # A fresh screen, with the prompt near its top after a failing
  # command: the hooks must see its status after a jump.
  keys -R
  tmux -S "$sock" clear-history -t t
  [[ $place == top ]] || run "seq 60"
  run "$(failing "case$n")"
  before=$(render "$style" "$t/work/from" "$text")
  type_text "$text"
  left=0
  if [[ -n $text ]]; then
    keys Left Left
    left=2
  fi
  settle "$before" "$left" "$what, before the key"
  want=$(layout "$before" "$left")
  adds=$(grep -c -- -add "$t/calls")
  shown=$prompt

  keys "$key"
  # The picker opens below the prompt, which stays as it was.
  if [[ $place == top ]]; then
    wait_picker "$(layout "$before")" "$what"
  else
    wait_picker "$before" "$what" scrolled
  fi

  if [[ $outcome == cancel ]]; then
    keys C-c
    if [[ $place == top ]]; then
      wait_screen "$want" "$what, after the cancel"
    else
      settle "$before" "$left" "$what, after the cancel"
    fi
    to=$t/work/from
    if ((cancel_hooks)); then
      wait_prompt
      [[ $dir == "$t/work/from" && $status == 1 ]] ||
        fail "$what: after the cancel the prompt hook saw '$dir', status $status"
    fi
  else
    # Ctrl-Z does nothing in the picker.
    keys C-z Down Enter
    wait_prompt
    [[ $dir == "$t/work/to" && $status == 1 ]] ||
      fail "$what: the prompt hook saw '$dir', status $status"
    after=$(render "$style" "$t/work/to" "$text")
    case $sh_name in
      # readline cannot redraw its prompt: the old one stays, emptied,
      # and the new one comes below it.
      bash)
        after=$(render "$style" "$t/work/from" "")$'\n'"$after"
        ;;
    esac
    if [[ $place == top ]]; then
      wait_screen "$(layout "$after" "$left")" "$what, after the jump"
    else
      settle "$after" "$left" "$what, after the jump"
    fi
    now=$(grep -c -- -add "$t/calls")
    ((now == adds + 1)) || fail "$what: rilk -add ran $((now - adds)) times"
    to=$t/work/to
  fi
  # The kept line runs as it stands, from the prompt it was kept in.
  run ""
  hooks=$((prompt - shown - 1))
  [[ $outcome == jump ]] && want_hooks=1 || want_hooks=$cancel_hooks
  ((hooks == want_hooks)) ||
    fail "$what: prompt hooks ran $hooks times"
  [[ $dir == "$to" ]] || fail "$what: the line ran in '$dir'"
  [[ -z $text ]] || history+=("$text")
}

for mode in "${modes[@]}"; do
  for style in one two; do
    for outcome in jump cancel; do
      for text in "" "echo half"; do
        key_case "$mode" "$style" "$outcome" "$text" M-m
      done
    done
  done
done
run emacs-keys
for outcome in jump cancel; do
  key_case emacs two "$outcome" "echo half" M-m bottom
done

# Another key, in the notation the README gives, by sourcing the file a
# second time.
run "$other_key"
key_case emacs two jump "echo half" M-j

# A failing rilk (no home directory): its report stays, and the prompt,
# the typed text and the cursor come back below it.
run one
run "cd '$t/work/from'"
keys -R
tmux -S "$sock" clear-history -t t
run "$(failing failing)"
type_text "echo kept"
keys Left Left
prompt_line=$(render one "$t/work/from" "echo kept")
settle "$prompt_line" 2 "failing rilk, before the key"
mv "$t/home" "$t/gone"
keys M-m
report="panic: unable to open database file: no such file or directory"
wait_screen "$(layout "$prompt_line"$'\n'"$report"$'\n'"$prompt_line" 2)" \
  "failing rilk"
if ((cancel_hooks)); then
  wait_prompt
  [[ $status == 1 ]] || fail "failing rilk: the prompt hook saw status $status"
fi
mv "$t/gone" "$t/home"
keys "${kill_line[@]}"

# In application cursor mode tmux sends the arrows as ESC O A to ESC O D.
if [[ $sh_name != bash && $sh_name != fish ]]; then
  run keypad
  run "cd '$t/work/from'"
  sqlite3 -cmd '.timeout 5000' "$db" "DELETE FROM dirs; INSERT INTO dirs VALUES
    ('/newest', '2999-01-01 00:00:04'),
    ('$t/work/other', '2999-01-01 00:00:03'),
    ('$t/work/from', '2999-01-01 00:00:02'),
    ('$t/work/to', '2999-01-01 00:00:01');"
  settle "$(render one "$t/work/from" "")" 0 "keypad mode, before the key"
  keys M-m
  poll 100 eval '[[ $(pane_text) == *"Pick a directory"* ]]' ||
    fail "keypad mode: no picker"
  keys Down Down Enter
  wait_prompt
  [[ $dir == "$t/work/to" ]] ||
    fail "keypad mode: Down Down Return went to '$dir'"
fi

# bash: vi command mode stays command mode after a jump (x deletes the
# character under the cursor); a typed line wider than the terminal leaves
# no row of it behind; a RILK_KEY that would close the binding's quoting
# is refused, and binds nothing.
if [[ $sh_name == bash ]]; then
  joined() { tmux -S "$sock" capture-pane -p -J -t t; }
  seed_jump() {
    sqlite3 -cmd '.timeout 5000' "$db" "DELETE FROM dirs; INSERT INTO dirs VALUES
      ('/newest', '2999-01-01 00:00:03'),
      ('$t/work/other', '2999-01-01 00:00:02'),
      ('$t/work/to', '2999-01-01 00:00:01');"
  }
  run vi-keys
  run one
  run "cd '$t/work/from'"
  seed_jump
  keys -R
  tmux -S "$sock" clear-history -t t
  run "$(failing vi)"
  type_text "echo vi1"
  keys Escape
  settle "$(render one "$t/work/from" "echo vi1")" 1 "vi command mode, before the key"
  keys M-m
  poll 100 eval '[[ $(pane_text) == *"Pick a directory"* ]]' ||
    fail "vi command mode: no picker"
  keys Down Enter
  wait_prompt
  [[ $dir == "$t/work/to" ]] || fail "vi command mode: the jump went to '$dir'"
  settle "$(render one "$t/work/to" "echo vi1")" 1 "vi command mode, after the jump"
  keys x Enter
  history+=("echo vi")
  wait_prompt
  poll 100 eval '[[ $(pane_text) == *$'"'"'\nvi\n'"'"'* ]]' ||
    fail "vi command mode: x did not delete, the line ran as:
$(pane_text)"

  run emacs-keys
  run "cd '$t/work/from'"
  seed_jump
  keys -R
  tmux -S "$sock" clear-history -t t
  run "$(failing wide)"
  wide="echo $(printf 'w%.0s' {1..150})"
  type_text "$wide"
  poll 100 eval '[[ $(joined) == *"$wide"* ]]' || fail "wide line: not typed"
  keys M-m
  poll 100 eval '[[ $(pane_text) == *"Pick a directory"* ]]' || fail "wide line: no picker"
  keys Down Enter
  wait_prompt
  poll 100 eval '[[ $(joined) == *"to \$ $wide"* ]]' ||
    fail "wide line: not restored after the jump"
  rows=$(joined | grep -c 'echo ww')
  ((rows == 1)) || fail "wide line: $rows rows show it after the jump:
$(joined)"
  keys C-e C-u

  bad='\em": "touch PWNEDK\n'
  run "RILK_KEY='$bad'; source \"\$SRC/shell/rilk.bash\""
  poll 100 eval '[[ $(joined) == *"rilk: RILK_KEY is not a key sequence: "* ]]' ||
    fail "RILK_KEY '$bad' was not refused"
  keys M-m
  poll 100 eval '[[ $(pane_text) == *"Pick a directory"* ]]' ||
    fail "after a refused RILK_KEY, Alt-m shows no picker"
  keys C-c
  sleep 0.3
  [[ ! -e $t/work/from/PWNEDK ]] || fail "RILK_KEY '$bad' ran its command"
fi

# zsh and fish: a RILK_KEY that begins with "-" is a key, not an option of
# the binding command. The listing is asked for without typing the key.
if [[ $sh_name == zsh || $sh_name == fish ]]; then
  if [[ $sh_name == zsh ]]; then
    run 'RILK_KEY=-s; source $SRC/shell/rilk.zsh'
    run 'bindkey -M emacs -L | grep rilk-jump'
    want='"-s" rilk-jump'
  else
    run 'set -g RILK_KEY -s; source $SRC/shell/rilk.fish'
    run 'bind -M insert | grep __rilk_key'
    want=' -s __rilk_key'
  fi
  poll 100 eval '[[ $(pane_text) == *"$want"* ]]' ||
    fail "RILK_KEY=-s is not bound as a key:
$(pane_text)"
fi

# xonsh: a RILK_KEY that is not a key gives one line and binds nothing;
# Alt-m and Alt-j stay bound.
if [[ $sh_name == xonsh ]]; then
  count='print("bound", len([b for b in __xonsh__.shell.shell.key_bindings.bindings if getattr(b.handler, "rilk", False)]))'
  keys -R
  tmux -S "$sock" clear-history -t t
  run '$RILK_KEY = "escape nokey"; source @($SRC + "/shell/rilk.xsh")'
  run "$count"
  report='rilk: RILK_KEY is not a key as prompt_toolkit names it, like escape m: escape nokey'
  poll 100 eval '[[ $(pane_text) == *$'"'"'\nbound 2\n'"'"'* ]]' ||
    fail "bad RILK_KEY: the bindings changed:
$(pane_text)"
  lines=$(pane_text | grep -c 'RILK_KEY is not')
  [[ $lines == 1 && $(pane_text) == *$'\n'"$report"$'\n'* ]] ||
    fail "bad RILK_KEY: not reported in one line:
$(pane_text)"
fi

# History holds what was typed and run, and nothing of the jumps.
typed=("${history[@]}")
run "$history_cmd"
history=("${typed[@]}")
case $sh_name in
  bash) sed -i 's/^ *[0-9]* *//' "$t/history" ;;
  zsh) sed -i 's/^ *//' "$t/history" ;;
esac
# Whether the dump itself is in it differs from shell to shell.
got=$(grep -vxF -- "$history_cmd" "$t/history")
want=$(printf '%s\n' "${history[@]}")
# fish keeps one copy of a repeated line, the latest; bash and zsh keep all.
if [[ $sh_name == fish ]]; then
  want=$(printf '%s\n' "${history[@]}" | tac | awk '!seen[$0]++' | tac)
fi
# nushell keeps one copy of a line repeated at once.
if [[ $sh_name == nushell ]]; then
  want=$(printf '%s\n' "${history[@]}" | uniq)
fi
[[ $got == "$want" ]] || fail "history is
$got
--- and should be ---
$want"
echo "PASS ($sh_name)"
