# fish: the user's own hook is an event handler on fish_prompt; the hostile
# rc wraps cd with a function of the user's own and sets CDPATH. Every fish
# reads config.fish, scripts too: the one for those loads the integration.
shell=fish
line_fail='not true'
pushd=1
autocd=1
cannot_hold=()

write_rc() {
  local form=$1
  {
    echo 'set -g fish_greeting'
    echo 'function fish_prompt; printf "\$ "; end'
    echo 'function __mark --on-event fish_prompt'
    echo '    printf "%s\0%s\0" $status "$PWD" >>$T/log'
    echo 'end'
    if [[ $form == hostile ]]; then
      echo 'function cd; builtin cd $argv; end'
      echo 'set -g CDPATH $T/cdpath'
      echo 'set -g RILK_JUMP cdr'
    fi
    echo 'source $SRC/shell/rilk.fish'
    [[ $form == hostile ]] && echo 'source $SRC/shell/rilk.fish'
  } >"$t/rc"
  cmd=("$sh_path" --no-config -i -C "source $t/rc")
}

line_cd() { echo "read -z d <'$1'; cd \"\$d\""; }
line_pushd() { echo "read -z d <'$1'; pushd \"\$d\""; }
line_autocd() { echo "./$1/"; }
line_or_failed() { echo "$1; or echo failed \$status"; }
line_reload() { echo "read -g -z RILK_JUMP <'$1'; source \$SRC/shell/rilk.fish"; }
refused=(command printf set eval builtin)
script_line='source $SRC/shell/rilk.fish'
noninteractive_setup() {
  mkdir -p "$t/envhome/.config/fish"
  echo "$script_line" >"$t/envhome/.config/fish/config.fish"
}
