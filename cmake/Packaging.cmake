# Installation, and the packages CPack makes from it: a .deb, an RPM and a
# tarball (cpack -G DEB, RPM or TGZ; all three by default).
#
# The shell files go to share/rilk/ and nowhere that a shell reads by
# itself: the integration is opt-in, one `source` line in the user's own rc
# file. fish's vendor_conf.d would turn it on for every user of the machine,
# and zsh's site-functions holds autoloaded functions, not scripts to source.
#
# The man page names the installed share/rilk/ and the completion files, so
# the prefix is chosen when configuring (CMAKE_INSTALL_PREFIX, and the
# GNUInstallDirs and RILK_*_COMPLETION_DIR variables), and the .deb and the
# RPM install under that same prefix: packages for a distribution come from
# a tree configured with -DCMAKE_INSTALL_PREFIX=/usr.
#
# The copyright file and the changelog are the project's own packages'
# (the install component "release", which only CPack installs): a
# distribution's packaging writes its own.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/CompletionDirs.cmake)
rilk_completion_dir(bash ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
                    PKGCONFIG bash-completion completionsdir)
# zsh has no .pc file; Debian's reads vendor-completions under /usr, and
# not zsh's own site-functions there.
rilk_completion_dir(zsh ${CMAKE_INSTALL_DATADIR}/zsh/site-functions
                    SEARCH_PATH zsh -fc "print -rl -- $fpath"
                    CANDIDATES ${CMAKE_INSTALL_DATADIR}/zsh/site-functions
                               ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
rilk_completion_dir(fish ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d
                    PKGCONFIG fish completionsdir)

# The release: the version is the project's; the newest entry of CHANGELOG
# must be for it, and gives the release's date and maintainer.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG rilk_changelog_heads
     REGEX "^(rilk \\(| -- )")
list(GET rilk_changelog_heads 0 rilk_head)
list(GET rilk_changelog_heads 1 rilk_trailer)
if(NOT rilk_head MATCHES "^rilk \\(([^)]+)\\)")
  message(FATAL_ERROR "CHANGELOG: no entry at the top")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG: the newest entry is for ${CMAKE_MATCH_1},"
                      " the project is at ${PROJECT_VERSION}")
endif()
if(NOT rilk_trailer MATCHES
   "^ -- (.+>)  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
  message(FATAL_ERROR "CHANGELOG: the newest entry has no trailer line")
endif()
set(RILK_MAINTAINER ${CMAKE_MATCH_1})
set(rilk_months Jan January Feb February Mar March Apr April May May
    Jun June Jul July Aug August Sep September Oct October Nov November
    Dec December)
list(FIND rilk_months ${CMAKE_MATCH_3} rilk_month)
if(rilk_month LESS 0)
  message(FATAL_ERROR "CHANGELOG: no month ${CMAKE_MATCH_3}")
endif()
math(EXPR rilk_month "${rilk_month} + 1")
list(GET rilk_months ${rilk_month} rilk_month)
math(EXPR rilk_day "${CMAKE_MATCH_2}")
set(RILK_RELEASE_DATE "${rilk_month} ${rilk_day}, ${CMAKE_MATCH_4}")

# The installed documents, made in the build tree: the man page with the
# prefix and the release date filled in, gzipped without a name or a time
# stamp (gzip -n) so that the bytes depend on the contents alone.
find_program(RILK_GZIP gzip REQUIRED)
set(RILK_DATADIR ${CMAKE_INSTALL_FULL_DATADIR}/rilk)
set(rilk_doc ${PROJECT_BINARY_DIR}/doc)
configure_file(man/rilk.1.in ${rilk_doc}/rilk.1 @ONLY)
configure_file(CHANGELOG ${rilk_doc}/changelog COPYONLY)

# The copyright file in the machine-readable form, its licence text taken
# from LICENSE.
file(STRINGS LICENSE rilk_license_lines)
list(FILTER rilk_license_lines INCLUDE REGEX "^Copyright")
string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" rilk_copyright
       "${rilk_license_lines}")
file(READ LICENSE rilk_license)
string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" rilk_license "${rilk_license}")
string(REGEX REPLACE "\n+$" "" rilk_license "${rilk_license}")
string(REGEX REPLACE "\n\n" "\n.\n" rilk_license "${rilk_license}")
string(REGEX REPLACE "\n" "\n " rilk_license "${rilk_license}")
file(CONFIGURE OUTPUT ${rilk_doc}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: rilk
Upstream-Contact: ${RILK_MAINTAINER}

Files: *
Copyright: ${rilk_copyright}
License: Expat
 ${rilk_license}
" @ONLY)

foreach(doc rilk.1 changelog)
  add_custom_command(OUTPUT ${rilk_doc}/${doc}.gz
    COMMAND ${RILK_GZIP} -9nkf ${rilk_doc}/${doc}
    DEPENDS ${rilk_doc}/${doc}
    VERBATIM)
endforeach()
add_custom_target(rilk_docs ALL
  DEPENDS ${rilk_doc}/rilk.1.gz ${rilk_doc}/changelog.gz)
# A tree built for the program alone (ninja rilk) installs as well.
add_dependencies(rilk rilk_docs)

install(TARGETS rilk)
install(FILES ${rilk_doc}/rilk.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES shell/rilk.bash shell/rilk.zsh shell/rilk.fish shell/rilk.sh
              shell/rilk.tcsh shell/rilk.elv shell/rilk.xsh shell/rilk.nu
        DESTINATION ${CMAKE_INSTALL_DATADIR}/rilk)
# Completions, unlike the integration, are safe for every user: each goes
# where its shell loads it by itself.
install(FILES shell/completions/rilk.bash
        DESTINATION ${RILK_BASH_COMPLETION_DIR} RENAME rilk)
install(FILES shell/completions/_rilk DESTINATION ${RILK_ZSH_COMPLETION_DIR})
install(FILES shell/completions/rilk.fish
        DESTINATION ${RILK_FISH_COMPLETION_DIR})
install(FILES ${rilk_doc}/copyright ${rilk_doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT release EXCLUDE_FROM_ALL)
# The tarball, which no package database describes, carries the README and
# the licence as they are; in the .deb they would be extra licence files.
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT tarball EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB RPM TGZ)
set(CPACK_PACKAGE_NAME rilk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${RILK_MAINTAINER})
set(CPACK_PACKAGE_VENDOR "The rilk authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "remember working directories and pick a recent one")
set(CPACK_PACKAGE_DESCRIPTION
    "rilk records the directories a user works in, from a hook in bash, zsh
or fish, and shows the recent ones in a list on the terminal; the shell
goes to the chosen one. The integration files are in ${RILK_DATADIR}.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/")

# rilk_<version>_<arch>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps gives the libraries with their minimal versions; without
# it, the two libraries the binary links.
find_program(RILK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(RILK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libsqlite3-0")
endif()

# rilk-<version>-1.<arch>.rpm; rpmbuild finds the libraries it requires.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
# No debuginfo package comes with it, so no /usr/lib/.build-id links either.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none")

# rilk-<version>-<system>.tar.gz, one directory to unpack into a prefix
# (tar --strip-components=1); the others leave the tarball's files out.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackGenerators.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [[
set(CPACK_COMPONENTS_ALL Unspecified release)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
if(CPACK_GENERATOR STREQUAL "TGZ")
  list(APPEND CPACK_COMPONENTS_ALL tarball)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
else()
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_RPM_COMPONENT_INSTALL ON)
endif()
]] @ONLY)
include(CPack)
