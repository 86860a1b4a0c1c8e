# Installation of the man page and shell files, and the Debian package.
