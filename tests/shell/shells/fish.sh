# fish: the user's own hook is an event handler on fish_prompt; the hostile
# rc wraps cd with a function of the user's own and sets CDPATH.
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
