# Installation of the man page and shell files, and the Debian package.
#
# The shell files go to share/rilk/ and nowhere that a shell reads by
# itself: the integration is opt-in, one `source` line in the user's own rc
# file. fish's vendor_conf.d would turn it on for every user of the machine,
# and zsh's site-functions holds autoloaded functions, not scripts to source.
install(FILES man/rilk.1 DESTINATION share/man/man1)
install(FILES shell/rilk.bash shell/rilk.zsh shell/rilk.fish shell/rilk.sh
              shell/rilk.elv shell/rilk.xsh
        DESTINATION share/rilk)
install(FILES LICENSE DESTINATION share/doc/rilk RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rilk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "rilk developers <rilk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "remember working directories and pick a recent one")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "rilk records the directories a user works in, from a hook in bash, zsh
or fish, and shows the recent ones in a list on the terminal; the shell
goes to the chosen one. The integration files are in /usr/share/rilk.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# rilk_<version>_<arch>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps gives the libraries with their minimal versions; without
# it, the two libraries the binary links.
find_program(RILK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(RILK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libsqlite3-0")
endif()
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/")
include(CPack)
