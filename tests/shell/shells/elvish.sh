# elvish: no exit statuses, so each typed line is wrapped to keep in $__s
# the exit status of the command whose exception ended it, for the marker
# in edit:before-readline. No cd -, pushd, autocd or CDPATH.
shell=elvish
line_fail='e:false'
# A cancel returns quietly: no exception.
cancel_status=0
line_back=
cdpath=0
cannot_hold=()

write_rc() {
  local form=$1
  mkdir -p "$t/envhome/.config/elvish"
  {
    echo 'var __s = 0'
    echo 'set edit:prompt = { put "$ " }'
    echo 'set edit:rprompt = { }'
    echo 'set edit:before-readline = [$@edit:before-readline { printf "%s\x00%s\x00" $__s $pwd >> $E:T/log }]'
    if [[ $form == hostile ]]; then
      echo 'set E:RILK_JUMP = cdr'
    fi
    echo 'eval (slurp < $E:SRC/shell/rilk.elv)'
    [[ $form == hostile ]] && echo 'eval (slurp < $E:SRC/shell/rilk.elv)'
  } >"$t/envhome/.config/elvish/rc.elv"
  cmd=("$sh_path")
}

line_wrap() {
  echo "try { $1; set __s = 0 } catch e { set __s = (if (has-key \$e[reason] exit-status) { put \$e[reason][exit-status] } else { put x }) }"
}
line_cd() { echo "cd (slurp < '$1')"; }
line_or_failed() { echo "try { $1 } catch e { echo failed \$e[reason][exit-status] }"; }
line_reload() { echo "set E:RILK_JUMP = (slurp < '$1'); eval (slurp < \$E:SRC/shell/rilk.elv)"; }
refused=(set eval if echo put var)
script_line='eval (slurp < $E:SRC/shell/rilk.elv)'
run_script=(elvish -norc)
run_c=(elvish -norc -c)
