#!/usr/bin/env bash
# Installs the build into a scratch prefix and completes rilk's options in
# a real interactive shell in tmux, from the completion file where the
# install put it, with the shell pointed at the prefix as a system install
# needs no pointing: XDG_DATA_DIRS for bash-completion and fish, the
# directory of _rilk on zsh's fpath. tcsh, yash, elvish, xonsh and nushell
# complete from the integration file their line sources, with a stand-in
# rilk on PATH that does nothing. Nothing runs rilk itself.
#
#   completion_test.sh SHELL BUILD_DIR
#
# Exit status 77 means a needed tool is missing.
set -euo pipefail

sh_name=$1
build=$2
src=$(cd "$(dirname "$0")/../.." && pwd)

# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
label=$sh_name
prog=$sh_name
if [[ $sh_name == nushell ]]; then
  prog=nu
  find_nu
fi
need "$prog" tmux cmake
loader=/usr/share/bash-completion/bash_completion
[[ $sh_name != bash || -r $loader ]] || skip "bash-completion is not installed"
sh_path=$(command -v "$prog")

make_scratch

prefix=$t/prefix
# By component, so that the install writes install_manifest_Unspecified.txt
# and leaves the build's own install_manifest.txt, which may be what
# uninstalls a real install, as it was.
cmake --install "$build" --prefix "$prefix" --component Unspecified \
  >"$t/install.log" 2>&1 ||
  { cat "$t/install.log"; fail "cmake --install failed"; }
rm -f "$build/install_manifest_Unspecified.txt"
zsh_dirs=$(find "$prefix" -name _rilk -printf '%h\n')
[[ $zsh_dirs != *$'\n'* && -n $zsh_dirs ]] ||
  fail "_rilk is installed in: ${zsh_dirs:-nowhere}"
mkdir "$t/home" "$t/work"

# fish keeps a runtime directory in /tmp/fish.$USER unless XDG_RUNTIME_DIR
# names one: the scratch directory's, so that nothing outlives the test.
mkdir -m 700 "$t/runtime"
env=(env -i TERM=screen-256color LANG=C.UTF-8 HOME="$t/home"
  XDG_CONFIG_HOME="$t/home/.config" XDG_DATA_DIRS="$prefix/share:/usr/share"
  XDG_RUNTIME_DIR="$t/runtime" PATH="$prefix/bin:/usr/bin:/bin")
# The shells whose completion comes with the integration file: it records,
# so rilk is the stand-in.
mkdir "$t/stub"
printf '#!/bin/sh\nexit 0\n' >"$t/stub/rilk"
chmod +x "$t/stub/rilk"
stub_env=("${env[@]:0:${#env[@]}-1}" PATH="$t/stub:/usr/bin:/bin")
data=$prefix/share/rilk
case $sh_name in
  bash)
    printf 'PS1="$ "\nsource %q\n' "$loader" >"$t/bashrc"
    cmd=("${env[@]}" "$sh_path" --noprofile --rcfile "$t/bashrc" -i)
    ;;
  zsh)
    cat >"$t/home/.zshrc" <<EOF
PS1='$ '
fpath=('$zsh_dirs' \$fpath)
autoload -Uz compinit
compinit -u -d '$t/zcompdump'
EOF
    cmd=("${env[@]}" "$sh_path" -i)
    ;;
  fish)
    # Not --no-config: that would also leave fish_complete_path empty.
    mkdir -p "$t/home/.config/fish"
    cat >"$t/home/.config/fish/config.fish" <<'EOF'
set -g fish_greeting
function fish_prompt
    printf '$ '
end
EOF
    cmd=("${env[@]}" "$sh_path" -i)
    ;;
  tcsh)
    printf "set prompt = '\$ '\nset autolist\nsource %s/rilk.tcsh\n" "$data" \
      >"$t/home/.tcshrc"
    cmd=("${stub_env[@]}" "$sh_path" -i)
    ;;
  yash)
    printf "PS1='\$ '\nset -o emacs\n. %s/rilk.sh\n" "$data" >"$t/yashrc"
    cmd=("${stub_env[@]}" "$sh_path" -i --rcfile="$t/yashrc")
    ;;
  elvish)
    mkdir -p "$t/home/.config/elvish"
    cat >"$t/home/.config/elvish/rc.elv" <<EOF
set edit:prompt = { put '\$ ' }
set edit:rprompt = { }
eval (slurp < $data/rilk.elv)
EOF
    cmd=("${stub_env[@]}" "$sh_path")
    ;;
  xonsh)
    cat >"$t/rc.xsh" <<EOF
\$PROMPT = '\$ '
\$RIGHT_PROMPT = ''
source $data/rilk.xsh
EOF
    # readline, as in the shell driver, whether prompt_toolkit is there or not.
    cmd=("${stub_env[@]}" "$sh_path" --rc "$t/rc.xsh" -i --shell-type readline)
    ;;
  nushell)
    cat >"$t/config.nu" <<EOF
\$env.config.show_banner = false
\$env.PROMPT_COMMAND = {|| '\$ ' }
\$env.PROMPT_COMMAND_RIGHT = ''
\$env.PROMPT_INDICATOR = ''
source $data/rilk.nu
EOF
    cmd=("${stub_env[@]}" "$sh_path" --config "$t/config.nu" --env-config /dev/null)
    ;;
  *) fail "unknown shell" ;;
esac

new_pane 120 30 -c "$t/work" "$(printf '%q ' "${cmd[@]}")"

# wait_for PATTERN WHAT: waits until a line of the screen matches PATTERN.
wait_for() {
  poll 100 screen_has_line "$1" || fail "$2"
}
screen_has_line() { pane_text | grep -qiE -- "$1"; }

wait_for '^\$ ?$' "no prompt"

# Both options are listed, in every shell with its description (not in
# those on readline). nushell lists rilk's --add, its own notation.
add=-add
[[ $sh_name == nushell ]] && add=--add
keys -l 'rilk -'
keys Tab
[[ $sh_name != bash && $sh_name != xonsh ]] || keys Tab
case $sh_name in
  bash | tcsh | xonsh) wait_for '^-add +-h *$' "rilk - lists no -add and -h" ;;
  *)
    wait_for "(^| )$add .*record the working directory" "rilk - lists no $add"
    wait_for '(^| )-h .*print the usage text' "rilk - lists no -h"
    ;;
esac
# elvish's Ctrl-L is its location mode: there the screen is left as it is.
clear_screen() {
  [[ $sh_name == elvish ]] || keys C-l
}
keys C-c
wait_for '^\$ ?$' "no prompt after the listing"
tmux -S "$sock" clear-history -t t
clear_screen

# A unique start is completed, with a space after it.
for opt in "$add" -h; do
  start=${opt:0:${#opt}-1}
  [[ $opt == -h ]] && start=-h
  [[ $opt == -add ]] && start=-a
  keys -l "rilk $start"
  keys Tab
  wait_for "^\\$ rilk $opt\$" "rilk $start does not complete to $opt"
  line="\$ rilk $opt "
  x=$(tmux -S "$sock" display -p -t t '#{cursor_x}')
  ((x == ${#line})) || fail "rilk $opt: no space after it (the cursor is at $x)"
  keys C-c
  wait_for '^\$ ?$' "no prompt after $opt"
  clear_screen
done

# Nothing is offered after "--", which ends the options.
if [[ $sh_name == zsh ]]; then
  keys -l 'rilk -- -'
  keys Tab
  sleep 0.5
  wait_for '^\$ rilk -- -$' "rilk -- - was changed"
  ! screen_has_line 'record the working directory|-add' ||
    fail "rilk -- - offers options"
  keys C-c
fi
echo "PASS ($sh_name)"
