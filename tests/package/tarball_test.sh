#!/usr/bin/env bash
# Checks the tarball that make_packages.sh made: one top-level directory
# holding the installed files, with README.md and LICENSE among the
# documents, each entry once, sorted, owned by 0; unpacked into a
# temporary prefix, the program there runs.
#   tarball_test.sh TREE VERSION PREFIX
# PREFIX is the one the tree was configured for, which the man page names.
set -euo pipefail
tree=$1 version=$2 prefix=$3
. "$(dirname "$0")/lib.sh"
need tar gzip
need_packages "$tree"
shopt -s nullglob
tarballs=("$tree/out/rilk-$version-"*.tar.gz)
((${#tarballs[@]} == 1)) || fail "tarballs of $version: ${tarballs[*]:-none}"
tarball=${tarballs[0]}
top=$(basename "$tarball" .tar.gz)
scratch

tar -tvzf "$tarball" >"$t/listing"
# The same whoever made it: owned by 0, every entry once, sorted by name.
others=$(awk '$2 != "0/0"' "$t/listing")
[[ -z $others ]] || fail "entries not owned by 0/0:"$'\n'"$others"
tar -tzf "$tarball" >"$t/names"
LC_ALL=C sort "$t/names" | cmp -s - "$t/names" || fail "the entries are not sorted"
twice=$(LC_ALL=C sort "$t/names" | uniq -d)
[[ -z $twice ]] || fail "entries more than once: $twice"
outside=$(awk -v top="$top/" 'index($6, top) != 1' "$t/listing")
[[ -z $outside ]] || fail "outside $top/: $outside"
awk -v n=$((${#top} + 2)) '$1 !~ /^d/ { print $1, $2, substr($6, n) }' \
  "$t/listing" >"$t/files"
check_payload "$t/files" share/doc/rilk/README.md share/doc/rilk/LICENSE

mkdir "$t/prefix"
tar -xzf "$tarball" -C "$t/prefix" --strip-components=1
check_installed "$t/prefix" "$prefix"
echo PASS
