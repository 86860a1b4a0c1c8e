#!/usr/bin/env bash
# Lints the man page with every linter at hand; any warning fails.
#   man_lint.sh PAGE
# Exit status 77 means no linter is installed.
set -uo pipefail
page=$1
ran=0
fail=0
if command -v mandoc >/dev/null; then
  ran=1
  # -W warning: the style notes would also name a missing mandoc.db.
  out=$(mandoc -T lint -W warning "$page" 2>&1) || fail=1
  [[ -z $out ]] || { echo "$out"; fail=1; }
fi
if command -v groff >/dev/null; then
  ran=1
  out=$(groff -ww -z -mandoc "$page" 2>&1) || fail=1
  [[ -z $out ]] || { echo "$out"; fail=1; }
fi
if ((ran == 0)); then
  echo "SKIP: neither mandoc nor groff is installed"
  exit 77
fi
exit "$fail"
