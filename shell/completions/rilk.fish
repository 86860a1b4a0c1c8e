# fish completion for rilk, installed in share/fish/vendor_completions.d,
# where fish loads it when `rilk` is first completed.
#
# rilk has two options: -add records the working directory, -h prints the
# usage text. It takes no other arguments.
complete -c rilk -f
complete -c rilk -o add -d 'Record the working directory'
complete -c rilk -o h -d 'Print the usage text'
