# mksh: rilk.sh through its cd function.
shell=mksh
source "$here/shells/posix.sh"
