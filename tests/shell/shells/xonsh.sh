# xonsh: the status of the last command comes from on_postcommand, and the
# marker is written from on_pre_prompt. xonsh's default title shows the
# directory and fails when its name is not UTF-8: the rc sets one without.
shell=xonsh
line_fail='false'
pushd=1
autocd=1
cannot_hold=()

write_rc() {
  local form=$1
  {
    echo '$PROMPT = "$ "'
    echo '$RIGHT_PROMPT = ""'
    echo '$TITLE = "xonsh"'
    echo '$AUTO_CD = True'
    echo '$XONSH_SHOW_TRACEBACK = True'
    echo '_s = [0]'
    echo '@events.on_postcommand'
    echo 'def _mark_status(rtn=0, **_):'
    echo '    _s[0] = rtn'
    echo '@events.on_pre_prompt'
    echo 'def _mark(**_):'
    echo '    import os'
    echo '    with open(os.path.join($T, "log"), "ab") as f:'
    echo '        f.write(str(_s[0]).encode() + b"\0" + os.fsencode($PWD) + b"\0")'
    if [[ $form == hostile ]]; then
      echo '$CDPATH = [$T + "/cdpath"]'
      echo "\$RILK_JUMP = 'cdr'"
    fi
    echo 'source @($SRC + "/shell/rilk.xsh")'
    [[ $form == hostile ]] && echo 'source @($SRC + "/shell/rilk.xsh")'
  } >"$t/rc.xsh"
  cmd=("$sh_path" --rc "$t/rc.xsh" -i --shell-type readline)
}

line_cd() { echo "cd @(__import__('os').fsdecode(open('$1', 'rb').read()))"; }
line_pushd() { echo "pushd @(__import__('os').fsdecode(open('$1', 'rb').read()))"; }
line_or_failed() { echo "__r = ![$1]; print('failed', __r.returncode) if __r.returncode else None"; }
line_reload() {
  echo "\$RILK_JUMP = __import__('os').fsdecode(open('$1', 'rb').read()); source @(\$SRC + '/shell/rilk.xsh')"
}
refused=(eval set print exit source)
script_line='source @($SRC + "/shell/rilk.xsh")'
run_script=(xonsh --no-rc)
run_c=(xonsh --no-rc -c)
