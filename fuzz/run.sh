#!/bin/sh
# Builds the fuzz targets in build/fuzz (clang, ASan + UBSan + libFuzzer)
# and runs each for a bounded time on a scratch copy of its seed corpus.
#
#   fuzz/run.sh [seconds per target, default 20] [target ...]
#
# Targets: keys options path picker (all by default). A finding stops the
# run with the target's status; the input that caused it is kept in
# build/fuzz/findings/<target>/ and the end of the log is shown.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
src=$(dirname "$here")
build=$src/build/fuzz
seconds=${1:-20}
if [ $# -gt 0 ]; then shift; fi
targets=${*:-keys options path picker}

cmake -S "$src" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRILK_FUZZ=ON -DRILK_SANITIZE=ON -DRILK_TESTS=OFF >/dev/null
names=
for t in $targets; do names="$names ${t}_fuzz"; done
# shellcheck disable=SC2086 # one word per target
ninja -C "$build" $names

for t in $targets; do
  corpus=$build/corpus/$t
  findings=$build/findings/$t
  log=$build/$t.log
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  # The scratch corpus grows; the seeds in the repository stay as they are.
  cp "$here/corpus/$t"/* "$corpus"/
  echo "== $t: $seconds s"
  status=0
  "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix="$findings/" -print_final_stats=1 \
    "$corpus" >"$log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' \
    "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "fuzz/$t: failed with status $status; input kept in $findings" >&2
    exit "$status"
  fi
done
