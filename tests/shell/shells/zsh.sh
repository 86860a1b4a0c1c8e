# zsh: the user's own hook is in precmd_functions; the hostile rc turns on
# the options that change arrays, word splitting, unset variables, global
# creation, cd and links, and aliases the builtins that the file calls,
# with a global alias too. The failing rc has errexit on.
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
    if [[ $form == hostile ]]; then
      echo "alias command='echo BROKEN;' print='echo BROKEN;' builtin='echo BROKEN;' local='echo BROKEN;' emulate='echo BROKEN;' typeset='echo BROKEN;' return='echo BROKEN;'"
      echo "alias -g x=BROKEN"
    fi
    [[ $form == failing ]] && echo 'setopt err_exit'
    echo 'source $SRC/shell/rilk.zsh'
    [[ $form == hostile ]] && echo 'source $SRC/shell/rilk.zsh'
  } >"$t/zdot/.zshrc"
  cmd=("$sh_path" -d -i)
}

line_cd() { sh_dir_line cd "$1"; }
line_pushd() { sh_dir_line pushd "$1"; }
line_or_failed() { echo "$1 || echo failed \"\$?\""; }
line_reload() {
  echo "RILK_JUMP=\$(cat '$1'; printf 'x'); RILK_JUMP=\${RILK_JUMP%x}; source \$SRC/shell/rilk.zsh"
}
refused=(command print printf set eval local)
script_line='source $SRC/shell/rilk.zsh'
run_script=(zsh -f)
run_c=(zsh -f -c)
readonly_line='readonly __rilk_last_dir=x'
run_interactive=(zsh -f -i)
