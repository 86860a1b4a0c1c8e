#!/usr/bin/env bash
# Measures rilk against the floor of its own design and against the peers a
# user would install instead, all in one run, and prints the table.
#
#   bench/run.sh                   the full run (about ten minutes)
#   bench/run.sh --fast            a few runs at small N: the smoke test
#   bench/run.sh --out FILE        also write the table, with the machine
#                                  line and the command, to FILE
#   bench/run.sh --build-dir DIR   build there (default build/bench-release)
#   bench/run.sh --data DIR        keep the raw measurements (hyperfine's
#                                  exports and the rest) in DIR
#
# Builds rilk and the floor programs in Release and exits 77 when hyperfine
# or a user namespace is not available; the peers zoxide, autojump and fasd
# are measured when they are installed. It installs nothing itself:
# scripts/setup bench does.
#
# rilk takes its home from the user database, so every measured command runs
# in a private user and mount namespace where /etc/passwd and
# /etc/nsswitch.conf are replaced by files that give uid 0 a temporary home.
# hyperfine runs inside that namespace, so setting it up is not timed. No
# real ~/.rilk.db is ever touched; everything lives in one temporary
# directory that is removed at the end.
set -euo pipefail

readonly kSkip=77
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)

skip() {
  echo "bench: skipped: $*" >&2
  exit "$kSkip"
}

# --- Inside the namespace: measure -----------------------------------------

# measure ID COMMAND...: hyperfine's statistics of one command, in this
# round, into ID.ROUND.json, and in round 0 its peak resident set sizes into
# ID.rss. The environment of the call (HOME for a peer) is the command's;
# with may_fail set, a failing exit status is expected.
measure() {
  local id=$1
  shift
  echo "bench: $id, round $((round + 1)) of $rounds" >&2
  hyperfine -N ${may_fail:+-i} --style basic --warmup "$warmup" \
    --runs "$((runs / rounds))" --export-json "$data/$id.$round.json" \
    -- "$*" >>"$data/hyperfine.log" 2>&1
  ((round == 0)) || return 0
  local i
  : >"$data/$id.rss"
  for ((i = 0; i < rss_runs; ++i)); do
    /usr/bin/time -f %M -o "$data/time.out" "$@" </dev/null >/dev/null \
      2>/dev/null || true
    tail -n 1 "$data/time.out" >>"$data/$id.rss"
  done
}

# in_turn RILK_ID COMMAND... -- FLOOR_ID COMMAND...: measures rilk and its
# floor, the floor first in odd rounds, so that neither always runs on the
# machine as the other left it. With pick set, rilk runs in pick mode,
# which ends with status 2.
in_turn() {
  local rilk_cmd=() floor_cmd=()
  while [[ "$1" != "--" ]]; do rilk_cmd+=("$1"); shift; done
  shift
  floor_cmd=("$@")
  if ((round % 2 == 0)); then
    may_fail=${pick:-} measure "${rilk_cmd[@]}"
    measure "${floor_cmd[@]}"
  else
    measure "${floor_cmd[@]}"
    may_fail=${pick:-} measure "${rilk_cmd[@]}"
  fi
}

# Instruction counts of one command, repeatable where wall time is not.
instructions() {
  local id=$1
  shift
  command -v valgrind >/dev/null || return 0
  echo "bench: instructions of $id" >&2
  valgrind --tool=callgrind --callgrind-out-file="$data/$id.callgrind" \
    "$@" </dev/null >/dev/null 2>>"$data/valgrind.log" || true
  sed -n 's/^summary: *//p' "$data/$id.callgrind" >"$data/$id.ir"
}

# use_db N: puts the generated database of N rows at rilk's path.
use_db() {
  rm -f "$home/.rilk.db"
  cp "$root/db/$1.db" "$home/.rilk.db"
}

inside() {
  round=0
  mount --bind "$root/passwd" /etc/passwd
  mount --bind "$root/nsswitch.conf" /etc/nsswitch.conf
  cd "$work"
  export PWD=$work
  unset HOME

  # Each group of commands that are compared runs in rounds, the commands
  # taking turns, so that a drift of the machine or of the file system
  # during the run weighs on all of them alike.
  local rilk=$build/rilk floors=$build/bench n first=1
  # a. A recording, and c. the peers' recordings, at each N.
  for n in $add_ns; do
    use_db "$n"
    for ((round = 0; round < rounds; ++round)); do
      ((first)) && measure exec "$floors/floor-exec"
      in_turn "add-rilk-$n" "$rilk" -add -- \
        "add-floor-$n" "$floors/floor-add" "$work"
      measure "add-nosync-$n" "$floors/floor-add-nosync" "$work"
      [[ -n "$peers" ]] || continue
      HOME=$root/peer/$n _ZO_MAXAGE=$kPeerMax \
        measure "add-zoxide-$n" zoxide add "$work"
      HOME=$root/peer/$n AUTOJUMP_SOURCED=1 \
        measure "add-autojump-$n" autojump -a "$work"
      HOME=$root/peer/$n _FASD_MAX=$kPeerMax \
        measure "add-fasd-$n" fasd -A "$work"
    done
    first=0
  done
  round=0
  use_db "$peer_n"
  instructions add-rilk "$rilk" -add
  instructions add-floor "$floors/floor-add" "$work"

  # b. Pick mode up to its first frame and out, against the floor listing.
  # It ends with the end-of-input report and status 2, so check once that
  # it drew a frame before that.
  use_db 100
  local frame
  frame=$("$rilk" </dev/null 2>/dev/null || true)
  if [[ "$frame" != *"Pick a directory"* ]]; then
    echo "bench: rilk drew no frame in pick mode" >&2
    exit 1
  fi
  for n in $list_ns; do
    use_db "$n"
    # A million rows take a third of a second a run; fewer runs do.
    local runs_here=$runs
    ((n >= 1000000)) && runs=$big_runs
    for ((round = 0; round < rounds; ++round)); do
      pick=1 in_turn "list-rilk-$n" "$rilk" -- \
        "list-floor-$n" "$floors/floor-list"
    done
    round=0
    runs=$runs_here
    if [[ " $instr_list_ns " == *" $n "* ]]; then
      instructions "list-rilk-$n" "$rilk"
      instructions "list-floor-$n" "$floors/floor-list"
    fi
  done

  # c. The peers' full listings at the peers' N.
  # They take their turns against rilk's pick mode at the same N.
  if [[ -n "$peers" ]]; then
    use_db "$peer_n"
    for ((round = 0; round < rounds; ++round)); do
      may_fail=1 measure "peers-rilk-$peer_n" "$rilk"
      HOME=$root/peer/$peer_n _ZO_MAXAGE=$kPeerMax \
        measure "list-zoxide-$peer_n" zoxide query -l
      HOME=$root/peer/$peer_n AUTOJUMP_SOURCED=1 \
        measure "list-autojump-$peer_n" autojump -s
      HOME=$root/peer/$peer_n _FASD_MAX=$kPeerMax \
        measure "list-fasd-$peer_n" fasd -d -l
    done
    round=0
  fi

  # d. Key-to-frame latency.
  use_db "$peer_n"
  echo "bench: key-latency" >&2
  "$floors/key-latency" -n "$keys" "$rilk" >"$data/keys.txt"
  # The same with ten entries of a megabyte each: a frame shows only the
  # ends that fit, so a key should cost what it costs with short entries.
  use_db long
  echo "bench: key-latency, long entries" >&2
  "$floors/key-latency" -n "$keys" "$rilk" >"$data/keys-long.txt"
  # The same through a program that only answers each key with a frame:
  # what the pseudo-terminal and the scheduler cost by themselves.
  "$floors/key-latency" -n "$keys" "$floors/floor-keys" >"$data/keys-floor.txt"
}

# --- Outside: build, install, prepare, report --------------------------------

# True when every Debian package named is installed. The runner installs
# nothing: scripts/setup bench does (scripts/deps/bench.txt).
installed() {  # packages...
  local pkg
  for pkg in "$@"; do
    [[ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)" == \
      "install ok installed" ]] || return 1
  done
}

# Writes what each peer reads for N directories, in its own home, with the
# same directories and dates as the generated database.
seed_peers() {  # N
  local n=$1 dir=$root/peer/$1
  mkdir -p "$dir/.local/share/autojump"
  awk -v n="$n" -v d="$root/dirs" 'BEGIN {
      for (i = 0; i < n; ++i) printf "%s/d%07d|1|%d\n", d, i, 1000000000 + i
    }' >"$root/peer/z-$n"
  HOME=$dir _ZO_MAXAGE=$kPeerMax zoxide import "$root/peer/z-$n" >/dev/null
  awk -F'|' '{ printf "10.0\t%s\n", $1 }' "$root/peer/z-$n" \
    >"$dir/.local/share/autojump/autojump.txt"
  cp "$root/peer/z-$n" "$dir/.fasd"
}

main() {
  local fast=0 out="" keep="" build_dir=$top/build/bench-release
  while (($# > 0)); do
    case "$1" in
      --fast) fast=1 ;;
      --out) out=$2; shift ;;
      --build-dir) build_dir=$2; shift ;;
      --data) keep=$2; shift ;;
      *) echo "usage: bench/run.sh [--fast] [--out FILE] [--build-dir DIR]" \
           "[--data DIR]" >&2
         exit 2 ;;
    esac
    shift
  done

  command -v hyperfine >/dev/null ||
    skip "hyperfine is not installed (scripts/setup bench installs it)"
  [[ -x /usr/bin/time ]] ||
    skip "/usr/bin/time is not installed (scripts/setup bench installs it)"
  unshare -rm true 2>/dev/null || skip "no user namespace (unshare -rm)"
  peers=yes
  installed zoxide autojump fasd || peers=""

  echo "bench: building in $build_dir" >&2
  cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DRILK_BENCH=ON -DRILK_TESTS=OFF >/dev/null
  ninja -C "$build_dir" rilk floor-add floor-add-nosync floor-list \
    floor-exec floor-keys gen-db key-latency >/dev/null

  # The figures are only comparable within one run; these set its size.
  if ((fast)); then
    warmup=1 runs=5 big_runs=5 rounds=1 rss_runs=1 keys=50
    add_ns="100" list_ns="100 1000" peer_n=100 instr_list_ns=""
  else
    warmup=2 runs=200 big_runs=50 rounds=25 rss_runs=11 keys=1000
    add_ns="100 10000" list_ns="100 10000 100000 1000000" peer_n=10000
    instr_list_ns="100 10000"
  fi
  kPeerMax=1000000000
  kLongRows=10 kLongBytes=1048576

  root=$(mktemp -d "${TMPDIR:-/tmp}/rilk-bench.XXXXXX")
  trap 'rm -rf "$root"' EXIT
  home=$root/home work=$root/work data=$root/data build=$build_dir
  mkdir -p "$home" "$work" "$data" "$root/db" "$root/dirs" "$root/peer"
  echo "root:x:0:0:root:$home:/bin/sh" >"$root/passwd"
  echo "passwd: files" >"$root/nsswitch.conf"

  local n
  for n in $(echo "$add_ns $list_ns $peer_n" | tr ' ' '\n' | sort -nu); do
    echo "bench: generating $n rows" >&2
    "$build/bench/gen-db" "$root/db/$n.db" "$n" "$root/dirs"
  done
  echo "bench: generating $kLongRows rows of $kLongBytes bytes" >&2
  "$build/bench/gen-db" "$root/db/long.db" "$kLongRows" "$root/dirs" \
    "$kLongBytes"
  # The peers check that a directory exists, so theirs are real.
  (cd "$root/dirs" && awk -v n="$peer_n" \
    'BEGIN { for (i = 0; i < n; ++i) printf "d%07d\n", i }' | xargs mkdir)
  if [[ -n "$peers" ]]; then
    for n in $(echo "$add_ns $peer_n" | tr ' ' '\n' | sort -u); do
      seed_peers "$n"
    done
  fi

  export root home work data build warmup runs big_runs rounds rss_runs keys add_ns list_ns \
    peer_n instr_list_ns peers kPeerMax
  local load_before load_after
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  unshare -rm "$0" --inside
  load_after=$(cut -d' ' -f1 /proc/loadavg)

  local fs cpu
  fs=$(df --output=fstype "$home" | tail -n 1)
  cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
  local machine="$(nproc) cores ($cpu), Linux $(uname -r), $fs file system, \
SQLite $(dpkg-query -W -f='${Version}' libsqlite3-0 2>/dev/null || echo '?'), \
hyperfine $(hyperfine --version | cut -d' ' -f2); \
load average $load_before at the start, $load_after at the end"
  local args=""
  ((fast)) && args=" --fast"
  local table status=0
  table=$(python3 "$here/report.py" "$data" --fast="$fast" \
    --machine="$machine" --command="bench/run.sh$args" \
    --peers="${peers:+yes}") || status=$?
  echo "$table"
  if [[ -n "$out" ]]; then
    # What follows a "<!-- notes" line in FILE is kept: the reading of the
    # figures, written by hand.
    local notes=""
    [[ -f "$out" ]] && notes=$(sed -n '/^<!-- notes/,$p' "$out")
    { echo "$table"; [[ -z "$notes" ]] || printf '\n%s\n' "$notes"; } >"$out"
    python3 "$here/plot.py" "$data" "$(dirname "$out")/results.svg" || status=$?
  fi
  if [[ -n "$keep" ]]; then
    rm -rf "$keep"
    cp -r "$data" "$keep"
  fi
  return "$status"
}

if [[ "${1:-}" == "--inside" ]]; then
  inside
else
  main "$@"
fi
