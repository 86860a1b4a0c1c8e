# dash: rilk.sh through its cd function.
shell=dash
source "$here/shells/posix.sh"
