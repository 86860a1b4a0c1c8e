# ksh93: rilk.sh through its cd function.
shell=ksh93
source "$here/shells/posix.sh"
