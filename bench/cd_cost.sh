#!/usr/bin/env bash
# What the rilk integration adds to a change of directory in the shells
# whose hook runs at cd rather than at the prompt (rilk.sh, rilk.tcsh,
# rilk.elv, rilk.xsh, rilk.nu): N changes between two directories with the
# file sourced, against the same loop without it. At a prompt with the
# directory unchanged these shells run nothing of rilk's, but for tcsh's
# comparison, measured last.
#
# elvish and nushell run their hooks only in the REPL, and the files set
# nothing up in a script: there the loop calls the hook itself after each
# change, as the REPL would (elvish's from the file's namespace, nushell's
# __rilk_record). xonsh's file is told the shell is interactive.
#
#   bench/cd_cost.sh [RILK] [N]
#
# RILK defaults to build/gcc/rilk and N to 200. Shells that are not
# installed are left out. The runs use the temporary home of
# bench/home.sh, as bench/prompt_cost.sh does.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
n=${2:-200}
# shellcheck source=home.sh
source "$top/bench/home.sh"
make_home "${1:-$top/build/gcc/rilk}"

# Each loop is written in the shell's own language; @SOURCE@ becomes the
# line that sources the integration, or nothing.
posix='@SOURCE@
i=0
while [ $i -lt $N ]; do cd "$T/a"; cd "$T/b"; i=$((i + 2)); done'
# rilk.tcsh sets nothing up in a shell without a prompt, and tcsh runs no
# cwdcmd inside a loop: the changes are written out one by one.
tcsh='set prompt = "> "
@SOURCE@'
for ((i = 0; i < n; i += 2)); do tcsh+=$'\ncd $T/a\ncd $T/b'; done
elvish='var n = (ns [&hook={ }])
@SOURCE@
var hook = $n[hook]
for i [(range (/ $E:N 2))] { cd $E:T/a; $hook; cd $E:T/b; $hook }'
xonsh='$XONSH_INTERACTIVE = True
@SOURCE@
for i in range(int($N) // 2):
    cd @($T + "/a")
    cd @($T + "/b")'
nushell='@SOURCE@
for i in 1..($env.N | into int | $in // 2) { cd $"($env.T)/a"; @HOOK@; cd $"($env.T)/b"; @HOOK@ }'

run() {  # run LABEL COMMAND...: the microseconds COMMAND takes in the home
  local start end
  start=$(date +%s%N)
  in_home env T="$t" N="$n" PATH="$t/bin:/usr/bin:/bin" "${@:2}" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

printf '%-8s %12s %12s %12s\n' shell "without" "with" "per cd"
# nushell's binary, as the shell tests find it.
src=$top
# shellcheck source=../tests/shell/lib.sh
source "$top/tests/shell/lib.sh"
find_nu
for sh in dash ksh93 mksh yash "busybox ash" tcsh elvish xonsh nu; do
  command -v "${sh%% *}" >/dev/null || continue
  case $sh in
    tcsh) body=$tcsh src="source $top/shell/rilk.tcsh" ext=tcsh ;;
    elvish)
      body=$elvish ext=elv
      src="eval \\&ns=\$n (slurp < $top/shell/rilk.elv)'set hook = \$record'"
      ;;
    nu) body=$nushell src="source '$top/shell/rilk.nu'" ext=nu ;;
    xonsh) body=$xonsh src="source $top/shell/rilk.xsh" ext=xsh ;;
    *) body=$posix src=". $top/shell/rilk.sh" ext=sh ;;
  esac
  plain=${body/@SOURCE@/}
  printf '%s\n' "${plain//@HOOK@/null}" >"$t/plain.$ext"
  hook=${body/@SOURCE@/$src}
  printf '%s\n' "${hook//@HOOK@/__rilk_record}" >"$t/hook.$ext"
  case $sh in
    xonsh) plain=$(run "$sh" xonsh --no-rc "$t/plain.$ext") hook=$(run "$sh" xonsh --no-rc "$t/hook.$ext") ;;
    tcsh) plain=$(run "$sh" tcsh -f "$t/plain.$ext") hook=$(run "$sh" tcsh -f "$t/hook.$ext") ;;
    nu) plain=$(run "$sh" nu -n "$t/plain.$ext") hook=$(run "$sh" nu -n "$t/hook.$ext") ;;
    # rilk.sh sets nothing up in a shell that is not interactive.
    *) plain=$(run "$sh" $sh -i "$t/plain.$ext") hook=$(run "$sh" $sh -i "$t/hook.$ext") ;;
  esac
  awk -v s="${sh#busybox }" -v p="$plain" -v h="$hook" -v n="$n" \
    'BEGIN { printf "%-8s %9d us %9d us %9.2f ms\n", s, p, h, (h - p) / n / 1000 }'

done

# tcsh also compares the directory with the one recorded last before each
# prompt (its precmd, after one of the user's own): 20 times N prompts in a
# directory that stays, against the user's precmd alone.
if command -v tcsh >/dev/null; then
  prompts=$((n * 20))
  body='set prompt = "> "
alias precmd :
@SOURCE@
@ i = 0
while ( $i < $N )
  precmd
  @ i++
end'
  printf '%s\n' "${body/@SOURCE@/}" >"$t/plain.tcsh"
  printf '%s\n' "${body/@SOURCE@/source $top/shell/rilk.tcsh}" >"$t/hook.tcsh"
  n=$prompts
  plain=$(run tcsh tcsh -f "$t/plain.tcsh") hook=$(run tcsh tcsh -f "$t/hook.tcsh")
  awk -v p="$plain" -v h="$hook" -v n="$prompts" \
    'BEGIN { printf "%-8s %9d us %9d us %9.1f us per prompt\n", "tcsh", p, h, (h - p) / n }'
fi
