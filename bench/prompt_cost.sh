#!/usr/bin/env bash
# What the rilk hook adds to each bash prompt. Runs PROMPT_COMMAND the way
# bash does before a prompt (parsed and run from its text), N times, with
# and without the hook, once in a directory that stays and once with a cd
# before every prompt, which makes the hook run rilk -add.
#
#   bench/prompt_cost.sh [RILK] [N]
#
# RILK defaults to build/gcc/rilk and N to 2000. The runs use a temporary
# home: rilk takes its home from the user database, so they happen in a
# user and mount namespace whose /etc/passwd names that home (bench/home.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
n=${2:-2000}
# shellcheck source=home.sh
source "$top/bench/home.sh"
make_home "${1:-$top/build/gcc/rilk}"

cat >"$t/run.bash" <<'EOF'
set -u
PATH=$T/bin:$PATH
n=$N

# per LABEL CD: microseconds per prompt over n prompts; CD=1 changes the
# directory before each one.
per() {
  local i start end
  cd "$T/a"
  eval "$PROMPT_COMMAND"
  start=$EPOCHREALTIME
  for ((i = 0; i < n; i++)); do
    if (($2)); then
      if ((i % 2)); then cd "$T/a"; else cd "$T/b"; fi
    fi
    eval "$PROMPT_COMMAND"
  done
  end=$EPOCHREALTIME
  printf '%-34s %9.1f us per prompt\n' "$1" \
    "$(((${end/./} - ${start/./}) / n)).$(((${end/./} - ${start/./}) % n * 10 / n))"
}

PROMPT_COMMAND=':'
per "without hook, same directory" 0
per "without hook, cd before each" 1
PROMPT_COMMAND='command rilk -add'
per "rilk -add alone, cd before each" 1
PROMPT_COMMAND=':'
source "$SRC/shell/rilk.bash"
per "with hook, same directory" 0
per "with hook, cd before each" 1
EOF

echo "bash $BASH_VERSION, $n prompts each, rilk at $rilk"
# Interactive (-i): rilk.bash sets nothing up in a script.
in_home env T="$t" N="$n" SRC="$top" bash --noprofile --norc -i "$t/run.bash" 2>/dev/null
