#!/usr/bin/env bash
# Checks that src/unicode_tables.cc is what tools/gen_unicode_tables.py
# writes from the installed Unicode data, byte for byte: the file is
# generated, never edited, and regenerating it changes nothing.
#   unicode_tables_test.sh SOURCE_DIR
# Exit status 77 when python3 or Debian's unicode-data is not installed.
set -uo pipefail
top=$1
data=/usr/share/unicode
for file in UnicodeData.txt Scripts.txt EastAsianWidth.txt; do
  [[ -r $data/$file ]] ||
    { echo "SKIP: no $data/$file (unicode-data)"; exit 77; }
done
command -v python3 >/dev/null || { echo "SKIP: no python3"; exit 77; }

generated=$(mktemp)
trap 'rm -f "$generated"' EXIT
python3 "$top/tools/gen_unicode_tables.py" "$data/UnicodeData.txt" \
  "$data/Scripts.txt" "$data/EastAsianWidth.txt" >"$generated" || exit 1
if ! cmp -s "$generated" "$top/src/unicode_tables.cc"; then
  echo "src/unicode_tables.cc differs from the generator's output:"
  diff -u "$top/src/unicode_tables.cc" "$generated" | head -40
  exit 1
fi
