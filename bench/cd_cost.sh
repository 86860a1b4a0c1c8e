#!/usr/bin/env bash
# What the rilk integration adds to a change of directory in the shells
# whose hook runs at cd rather than at the prompt (rilk.sh, rilk.tcsh,
# rilk.elv, rilk.xsh): N changes between two directories with the file
# sourced, against the same loop without it. At a prompt with the directory
# unchanged these shells run nothing of rilk's, but for tcsh's comparison,
# measured last.
#
#   bench/cd_cost.sh [RILK] [N]
#
# RILK defaults to build/gcc/rilk and N to 200. Shells that are not
# installed are left out. The runs use the temporary home of
# bench/home.sh, as bench/prompt_cost.sh does. The integration sets nothing
# up in a shell that is not interactive, so each shell runs interactive,
# its loop on standard input (elvish's REPL on a pseudo-terminal, through
# script), its prompts and messages thrown away; both runs pay for that
# alike.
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
elvish='@SOURCE@
for i [(range (/ $E:N 2))] { cd $E:T/a; cd $E:T/b }
exit'
xonsh='@SOURCE@
for i in range(int($N) // 2):
    cd @($T + "/a")
    cd @($T + "/b")'

run() {  # run LABEL COMMAND...: the microseconds COMMAND takes in the home
  local start end
  start=$(date +%s%N)
  in_home env T="$t" N="$n" PATH="$t/bin:/usr/bin:/bin" ENV=/dev/null "${@:2}" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

printf '%-8s %12s %12s %12s\n' shell "without" "with" "per cd"
for sh in dash ksh93 mksh yash "busybox ash" tcsh elvish xonsh; do
  command -v "${sh%% *}" >/dev/null || continue
  case $sh in
    tcsh) body=$tcsh src="source $top/shell/rilk.tcsh" ext=tcsh ;;
    elvish) body=$elvish src="eval (slurp < $top/shell/rilk.elv)" ext=elv ;;
    xonsh) body=$xonsh src="source $top/shell/rilk.xsh" ext=xsh ;;
    *) body=$posix src=". $top/shell/rilk.sh" ext=sh ;;
  esac
  printf '%s\n' "${body/@SOURCE@/}" >"$t/plain.$ext"
  printf '%s\n' "${body/@SOURCE@/$src}" >"$t/hook.$ext"
  case $sh in
    xonsh) plain=$(run "$sh" xonsh --no-rc -i "$t/plain.$ext") hook=$(run "$sh" xonsh --no-rc -i "$t/hook.$ext") ;;
    tcsh) plain=$(run "$sh" tcsh -f "$t/plain.$ext") hook=$(run "$sh" tcsh -f "$t/hook.$ext") ;;
    elvish)
      plain=$(run "$sh" script -qec "elvish -norc" /dev/null <"$t/plain.$ext")
      hook=$(run "$sh" script -qec "elvish -norc" /dev/null <"$t/hook.$ext")
      ;;
    yash) plain=$(run "$sh" yash --norcfile -i <"$t/plain.$ext") hook=$(run "$sh" yash --norcfile -i <"$t/hook.$ext") ;;
    *) plain=$(run "$sh" $sh -i <"$t/plain.$ext") hook=$(run "$sh" $sh -i <"$t/hook.$ext") ;;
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
