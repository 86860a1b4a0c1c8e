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
set(CPACK_PACKAGE_HOMEPAGE_URL "https://rilk.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "remember working directories and pick a recent one")
set(CPACK_PACKAGE_DESCRIPTION
    "rilk records the directories a user works in, from a hook in the shell,
and shows the recent ones in a list on the terminal; the shell goes to the
chosen one. The integration, one line in the shell's start-up file, is in
${RILK_DATADIR} for bash, zsh, fish, dash, ksh93, mksh, yash, busybox ash,
tcsh, elvish, xonsh and nushell.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
# The source package is the tracked files of the commit, from git:
# `cmake --build TREE --target dist` writes rilk-<version>.tar.xz, whose
# one directory is rilk-<version>, with the commit's time on every file.
# CPack's own source package (cpack --config CPackSourceConfig.cmake) is
# the same name and format, but of the directory as it is, so that what
# .gitignore leaves out is all it can leave out.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME rilk-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/" "__pycache__/")
find_package(Git QUIET)
find_program(RILK_XZ xz)
if(GIT_FOUND AND RILK_XZ AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  add_custom_target(dist
    COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} archive --format=tar
            --prefix=rilk-${PROJECT_VERSION}/
            -o ${PROJECT_BINARY_DIR}/rilk-${PROJECT_VERSION}.tar HEAD
    COMMAND ${RILK_XZ} -9f -T1 ${PROJECT_BINARY_DIR}/rilk-${PROJECT_VERSION}.tar
    COMMENT "rilk-${PROJECT_VERSION}.tar.xz: the tracked files of HEAD"
    VERBATIM)
endif()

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
# Built again from the same commit, with SOURCE_DATE_EPOCH, it is the same
# bytes: the build time and every file's time come from SOURCE_DATE_EPOCH
# (rpm clamps them to it), and the build host is a fixed name.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_SUMMARY
    "Remember working directories and pick a recent one")
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_URL ${CPACK_PACKAGE_HOMEPAGE_URL})
set(CPACK_RPM_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
# The man page names the files where they are: not relocatable.
set(CPACK_PACKAGE_RELOCATABLE OFF)
include(${CMAKE_CURRENT_LIST_DIR}/RpmChangelog.cmake)
rilk_rpm_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG
                   ${PROJECT_BINARY_DIR}/rpm-changelog 1)
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/rpm-changelog)
# The package owns its files and its own directories (share/rilk); the
# directories it shares with the system and the shells are theirs.
set(rilk_shared_dirs ${CMAKE_INSTALL_FULL_MANDIR}
                     ${CMAKE_INSTALL_FULL_MANDIR}/man1
                     ${CMAKE_INSTALL_FULL_DATADIR}/licenses)
foreach(dir ${RILK_BASH_COMPLETION_FULL_DIR} ${RILK_ZSH_COMPLETION_FULL_DIR}
            ${RILK_FISH_COMPLETION_FULL_DIR})
  # The completion directory and its parents below the data directory.
  while(NOT dir STREQUAL CMAKE_INSTALL_FULL_DATADIR AND dir MATCHES "/.")
    list(APPEND rilk_shared_dirs ${dir})
    cmake_path(GET dir PARENT_PATH dir)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES rilk_shared_dirs)
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION ${rilk_shared_dirs})
# LICENSE, as %license, in the RPM alone (component rpm_license).
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/licenses/rilk
        COMPONENT rpm_license EXCLUDE_FROM_ALL)
set(CPACK_RPM_USER_FILELIST
    "%license ${CMAKE_INSTALL_FULL_DATADIR}/licenses/rilk/LICENSE")
# No debuginfo package comes with it, so no /usr/lib/.build-id links either.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")

# rilk-<version>-<system>.tar.gz, one directory to unpack into a prefix
# (tar --strip-components=1); the others leave the tarball's files out.
# It is packed again, the same whoever builds it (TarballRepack.cmake).
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/TarballRepack.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackGenerators.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [[
set(CPACK_COMPONENTS_ALL Unspecified release)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
if(CPACK_GENERATOR STREQUAL "TGZ")
  list(APPEND CPACK_COMPONENTS_ALL tarball)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
elseif(CPACK_GENERATOR STREQUAL "RPM")
  list(APPEND CPACK_COMPONENTS_ALL rpm_license)
  set(CPACK_RPM_COMPONENT_INSTALL ON)
else()
  set(CPACK_DEB_COMPONENT_INSTALL ON)
endif()
]] @ONLY)
include(CPack)
