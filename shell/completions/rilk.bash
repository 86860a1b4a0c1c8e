# bash completion for rilk, installed as
# share/bash-completion/completions/rilk, where bash-completion loads it
# when `rilk` is first completed.
#
# rilk has two options: -add records the working directory, -h prints the
# usage text. Arguments after the first that is not an option are ignored,
# so nothing is offered there.
_rilk() {
  local i cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -?* && ${COMP_WORDS[i]} != -- ]] || return 0
  done
  [[ -z $cur || $cur == -* ]] || return 0
  COMPREPLY=($(compgen -W '-add -h' -- "$cur"))
}
complete -F _rilk rilk
