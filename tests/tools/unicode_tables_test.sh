#!/usr/bin/env bash
# Checks that src/unicode_tables.cc is what tools/gen_unicode_tables.py
# writes from the installed Unicode data, byte for byte: the file is
# generated, never edited, and regenerating it changes nothing.
#   unicode_tables_test.sh SOURCE_DIR
# Exit status 77 when python3 or Debian's unicode-data is not installed, or
# when the installed data is of another Unicode version than the one the
# file was generated from (a newer unicode-data is no fault of the tree).
set -uo pipefail
top=$1
data=/usr/share/unicode
for file in UnicodeData.txt Scripts.txt EastAsianWidth.txt PropList.txt; do
  [[ -r $data/$file ]] ||
    { echo "SKIP: no $data/$file (unicode-data)"; exit 77; }
done
command -v python3 >/dev/null || { echo "SKIP: no python3"; exit 77; }
recorded=$(sed -n 's|^// Unicode version: ||p' "$top/src/unicode_tables.cc")
[[ -n $recorded ]] || { echo "src/unicode_tables.cc names no Unicode version"; exit 1; }
installed=$(sed -n '1s/^# Scripts-\(.*\)\.txt$/\1/p' "$data/Scripts.txt")
[[ $installed == "$recorded" ]] ||
  { echo "SKIP: the installed Unicode data is ${installed:-unversioned}, the tables are $recorded"; exit 77; }

generated=$(mktemp)
trap 'rm -f "$generated"' EXIT
python3 "$top/tools/gen_unicode_tables.py" "$data/UnicodeData.txt" \
  "$data/Scripts.txt" "$data/EastAsianWidth.txt" "$data/PropList.txt" \
  >"$generated" || exit 1
if ! cmp -s "$generated" "$top/src/unicode_tables.cc"; then
  echo "src/unicode_tables.cc differs from the generator's output:"
  diff -u "$top/src/unicode_tables.cc" "$generated" | head -40
  exit 1
fi
