# zsh: the user's own hook is in precmd_functions; the hostile rc turns on
# the options that change arrays, word splitting, unset variables, global
# creation, cd and links.
shell=zsh
line_fail='! true'
pushd=1
autocd=1
cannot_hold=()

write_rc() {
  local form=$1
  {
    echo "PS1='\$ '"
    echo 'setopt auto_cd pushd_silent'
    if [[ $form == hostile ]]; then
      echo 'setopt ksh_arrays sh_word_split no_unset warn_create_global'
      echo 'setopt auto_pushd chase_links'
      echo 'CDPATH=$T/cdpath'
      echo 'RILK_JUMP=cdr'
    fi
    echo '__mark() { print -rn -- "$?"$'\''\0'\''"$PWD"$'\''\0'\'' >>$T/log }'
    echo 'precmd_functions+=(__mark)'
    echo 'source $SRC/shell/rilk.zsh'
    [[ $form == hostile ]] && echo 'source $SRC/shell/rilk.zsh'
  } >"$t/zdot/.zshrc"
  cmd=("$sh_path" -d -i)
}

line_cd() { sh_dir_line cd "$1"; }
line_pushd() { sh_dir_line pushd "$1"; }
