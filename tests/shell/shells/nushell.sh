# nushell: the user's own prompt hook is the PROMPT_COMMAND closure, which
# nushell runs after the env_change hooks, with the user's
# $env.LAST_EXIT_CODE; the rc also has an env_change hook of the user's own
# on PWD, which must keep running beside rilk's. nushell has no pushd and
# no CDPATH; a name in it is a UTF-8 string, and its cd drops control
# characters (ESC and what follows it too). Another name for the jump
# command is an alias. `nu` is the real binary, found as lib.sh's find_nu
# says.
shell=nu
line_fail='^false'
autocd=1
cdpath=0
cannot_hold=(esc ff)
# nushell refuses to run anything while $env.PWD names a removed directory.
removed=0
find_nu

write_rc() {
  local form=$1
  {
    echo '$env.config.show_banner = false'
    echo '$env.PROMPT_COMMAND = {|| $"($env.LAST_EXIT_CODE)(char nul)($env.PWD)(char nul)" | save --append $"($env.T)/log"; "$ " }'
    echo '$env.PROMPT_COMMAND_RIGHT = ""'
    echo '$env.PROMPT_INDICATOR = ""'
    echo '$env.config.hooks.env_change.PWD = [{|_, after| $"($after)\n" | save --append $"($env.T)/user_hook" }]'
    echo "source '$src/shell/rilk.nu'"
    if [[ $form == hostile ]]; then
      echo "source '$src/shell/rilk.nu'"
      echo 'alias cdr = rj'
    fi
  } >"$t/config.nu"
  : >"$t/user_hook"
  cmd=("$sh_path" --config "$t/config.nu" --env-config /dev/null)
}

# cd drops a trailing newline of its argument, but not before a "/".
line_cd() { echo "cd ((open --raw '$1' | decode utf-8) + '/')"; }
line_autocd() { echo "./$1/"; }

# The user's own hook ran at every change of directory, beside rilk's,
# though the file was sourced twice. Then a RILK_KEY that is not a key, in
# a nushell started from this one as an interactive shell: one line says
# so, and no key is bound.
check_hostile() {
  grep -qxF "$t/work/Case" "$t/user_hook" && grep -qxF "$t/work/case" "$t/user_hook" ||
    fail "hostile rc: the user's own hook did not run: $(cat "$t/user_hook")"
  {
    echo '$env.RILK_KEY = "x\e"'
    echo "source '$src/shell/rilk.nu'"
    echo '$env.config.keybindings | where name starts-with rilk | length | print'
  } >"$t/bad_key.nu"
  run "^'$sh_path' -n -i '$t/bad_key.nu' o> '$t/bad_key.out' e> '$t/bad_key.err'"
  local want='rilk: RILK_KEY is not a key as the keybindings take it, {modifier: alt, keycode: char_m}: "x^["'
  [[ $(<"$t/bad_key.err") == "$want" && $(<"$t/bad_key.out") == 0 ]] ||
    fail "bad RILK_KEY: '$(<"$t/bad_key.err")', $(<"$t/bad_key.out") bindings"
}
