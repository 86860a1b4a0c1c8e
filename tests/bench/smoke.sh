#!/usr/bin/env bash
# smoke.sh RUNNER BUILD_DIR: runs the benchmark runner in fast mode and
# checks that it finished and that its table has every row.
set -uo pipefail
runner=$1
build_dir=$2

output=$("$runner" --fast --build-dir "$build_dir")
status=$?
echo "$output"
((status == 77)) && exit 77
if ((status != 0)); then
  echo "smoke: the runner failed with status $status" >&2
  exit 1
fi

missing=0
while IFS= read -r row; do
  if ! grep -qF -- "$row" <<<"$output"; then
    echo "smoke: no row \"$row\"" >&2
    missing=1
  fi
done <<'ROWS'
| - | floor-exec (empty C program) |
| 100 | rilk -add |
| 100 | floor-add |
| 100 | floor-add-nosync
| 100 | 
| 1000 | 
| rilk (pick mode, first frame) |
Down key to the complete redrawn frame
| rilk -add / floor-add <= 1.05 at N = 100 |
| peak RSS of rilk -add / floor-add <= 1.1 at N = 100 |
| pick mode / floor-list <= 1.05 at N = 100 |
| pick mode / floor-list <= 1.05 at N = 1000 |
| rilk, ten 1 MB entries |
| key-to-frame p99 < 0.5 ms |
| key-to-frame p99 < 0.5 ms with ten 1 MB entries |
ROWS
# The peers are measured when scripts/setup has installed them; without
# them their rows say so.
for peer in "zoxide add DIR" "autojump -a DIR" "fasd -A DIR" \
  "zoxide query -l" "autojump -s" "fasd -d -l"; do
  grep -qF -- "| $peer |" <<<"$output" ||
    grep -qF "| zoxide, autojump, fasd | not installed |" <<<"$output" || {
    echo "smoke: no row for $peer" >&2
    missing=1
  }
done
exit "$missing"
