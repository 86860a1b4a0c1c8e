# busybox ash: rilk.sh through its cd function.
shell=busybox
source "$here/shells/posix.sh"
posix_cmd() { cmd=(env ENV="$t/rc" "$sh_path" ash -i); }
run_script=(busybox ash)
run_c=(busybox ash -c)
run_interactive=(busybox ash -i)
