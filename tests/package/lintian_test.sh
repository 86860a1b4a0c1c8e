#!/usr/bin/env bash
# Runs lintian, as pedantic as it goes, on the .deb that make_packages.sh
# made. It must report nothing but the tags that packaging/README.md's
# notes list, each with its reason, and every tag listed there must still
# be reported, so that the notes stay true.
#   lintian_test.sh TREE VERSION NOTES
set -euo pipefail
tree=$1 version=$2 notes=$3
. "$(dirname "$0")/lib.sh"
need lintian dpkg
need_packages "$tree"
scratch
deb=$tree/out/rilk_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "no $(basename "$deb"); made: $(ls "$tree/out")"

# The notes' tags: "- `tag` (...): reason" lines under "## Packaging notes".
listed=$(sed -n '/^## Packaging notes/,/^#/p' "$notes" |
  sed -n 's/^- `\([a-z0-9-]*\)`.*/\1/p')
# lintian exits non-zero when it reports an error; its report is judged here.
# It leaves a cache file in its temporary directory, so that is the test's.
report=$(TMPDIR=$t lintian -I --pedantic "$deb" 2>/dev/null || true)
unlisted=$report
if [[ -n $listed ]]; then
  unlisted=$(grep -vE ": ($(echo $listed | tr ' ' '|'))( |$)" <<<"$report" || true)
fi
[[ -z $unlisted ]] || fail "lintian reports:"$'\n'"$unlisted"
for tag in $listed; do
  grep -qE ": $tag( |$)" <<<"$report" ||
    fail "the packaging notes list $tag, which lintian no longer reports"
done
echo PASS
