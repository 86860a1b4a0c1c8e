#!/usr/bin/env bash
# The settings a packager gives instead of patching the tree: configures
# scratch trees as distributions do and checks what their build and their
# install would do.
#   - the caller's flags are never lowered: a -D_FORTIFY_SOURCE=3, a stack
#     protector or relro of the caller's own stay alone, with no build type's
#     flags after them; without flags the build type is RelWithDebInfo;
#   - RILK_STATIC_RUNTIME=OFF links the shared C++ runtime;
#   - the GNUInstallDirs and completion directories are where everything
#     goes, _rilk once, and the man page names them; the copyright and the
#     changelog are left to the packager.
#   options_test.sh SOURCE_DIR GENERATOR C_COMPILER CXX_COMPILER
set -euo pipefail
src=$1 generator=$2 cc=$3 cxx=$4
. "$(dirname "$0")/lib.sh"
scratch

# configure TREE CMAKE_OPTIONS...: with the flags in the environment that
# the array `flags` gives ("CFLAGS=..."), and no others.
flags=()
configure() {
  local tree=$1
  shift
  env -u CFLAGS -u CXXFLAGS -u CPPFLAGS -u LDFLAGS ${flags[@]+"${flags[@]}"} \
    cmake -S "$src" -B "$tree" -G "$generator" -DRILK_TESTS=OFF \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" "$@" \
    >"$tree.log" 2>&1 || { cat "$tree.log"; fail "configuring $tree failed"; }
}
# The compile command of src/rilk.cc, and the link flags of the program.
compile_of_rilk() {
  grep -o '"command": "[^"]*src/rilk\.cc"' "$1/compile_commands.json"
}
link_of_rilk() {
  cat "$1/build.ninja" "$1/CMakeFiles/rilk.dir/link.txt" 2>/dev/null |
    grep -- '-o rilk\|LINK_FLAGS' || true
}

# --- A distribution's flags ---------------------------------------------------
flags=("CFLAGS=-O2 -g -D_FORTIFY_SOURCE=3 -fstack-protector-all"
  "CXXFLAGS=-O2 -g -D_FORTIFY_SOURCE=3 -fstack-protector-all"
  "LDFLAGS=-Wl,-z,relro")
configure "$t/distribution" -DRILK_STATIC_RUNTIME=OFF
flags=()
compile=$(compile_of_rilk "$t/distribution")
for lowered in -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong \
  -O3 -DNDEBUG; do
  [[ " $compile " != *" $lowered "* ]] ||
    fail "with the caller's flags rilk.cc is compiled with $lowered: $compile"
done
[[ $compile == *" -D_FORTIFY_SOURCE=3 "* ]] || fail "the caller's flags are gone: $compile"
link=$(link_of_rilk "$t/distribution")
[[ $link == *-Wl,-z,now* ]] || fail "no -z,now added: $link"
[[ $link != *-static-libstdc++* ]] || fail "RILK_STATIC_RUNTIME=OFF links statically: $link"

# --- No flags at all ------------------------------------------------------------
configure "$t/plain"
compile=$(compile_of_rilk "$t/plain")
[[ $compile == *" -O2 -g -DNDEBUG "* ]] ||
  fail "without flags the build is not RelWithDebInfo: $compile"
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong; do
  [[ " $compile " == *" $flag "* ]] || fail "without flags no $flag: $compile"
done
link=$(link_of_rilk "$t/plain")
[[ $link == *-static-libstdc++* && $link == *-Wl,-z,relro* ]] ||
  fail "the default link is not static and hardened: $link"

# --- Installation directories ---------------------------------------------------
configure "$t/dirs" -DCMAKE_INSTALL_PREFIX=/opt/r -DCMAKE_INSTALL_BINDIR=xbin \
  -DCMAKE_INSTALL_MANDIR=xman -DCMAKE_INSTALL_DATADIR=xdata \
  -DRILK_BASH_COMPLETION_DIR=comp/bash -DRILK_ZSH_COMPLETION_DIR=/zsh/here \
  -DRILK_FISH_COMPLETION_DIR=comp/fish
cmake --build "$t/dirs" -j4 >"$t/dirs.log" 2>&1 ||
  { cat "$t/dirs.log"; fail "building $t/dirs failed"; }
DESTDIR=$t/root cmake --install "$t/dirs" >"$t/install.log" 2>&1 ||
  { cat "$t/install.log"; fail "installing $t/dirs failed"; }
installed=$(cd "$t/root" && find . ! -type d | sort)
expected="./opt/r/comp/bash/rilk
./opt/r/comp/fish/rilk.fish
./opt/r/xbin/rilk
./opt/r/xdata/rilk/rilk.bash
./opt/r/xdata/rilk/rilk.elv
./opt/r/xdata/rilk/rilk.fish
./opt/r/xdata/rilk/rilk.nu
./opt/r/xdata/rilk/rilk.sh
./opt/r/xdata/rilk/rilk.tcsh
./opt/r/xdata/rilk/rilk.xsh
./opt/r/xdata/rilk/rilk.zsh
./opt/r/xman/man1/rilk.1.gz
./zsh/here/_rilk"
[[ $installed == "$expected" ]] ||
  fail "installed:"$'\n'"$installed"$'\n'"expected:"$'\n'"$expected"
page=$(gzip -dc "$t/root/opt/r/xman/man1/rilk.1.gz")
for named in /opt/r/xdata/rilk/rilk.bash /opt/r/comp/bash/rilk /zsh/here/_rilk \
  /opt/r/comp/fish/rilk.fish; do
  [[ $page == *".It Pa $named"* ]] || fail "the man page's FILES does not name $named"
done
echo PASS
