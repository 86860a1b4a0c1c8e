# yash: rilk.sh through YASH_AFTER_CD, which also sees pushd and popd.
shell=yash
source "$here/shells/posix.sh"
pushd=1
cannot_hold=(ff)
posix_cmd() { cmd=("$sh_path" --rcfile="$t/rc" -i); }
line_pushd() { echo "$(sh_dir_line pushd "$1") >/dev/null"; }
line_popd() { echo "popd >/dev/null"; }
run_interactive=(yash --norcfile -i)
