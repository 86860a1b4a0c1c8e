# rilk_rpm_changelog on a CHANGELOG of two entries: items that run over
# lines, a day of one digit, the newest entry first.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P rpm_changelog_test.cmake
include(${SOURCE_DIR}/cmake/RpmChangelog.cmake)
file(WRITE ${WORK_DIR}/CHANGELOG
"rilk (0.2.0) unstable; urgency=medium

  * Second release: one item
    over two lines.
  * Another.

 -- A Person <a@example.org>  Tue, 05 Jan 2027 10:00:00 +0000

rilk (0.1.0) unstable; urgency=medium

  * First release.

 -- B Person <b@example.org>  Sun, 20 Dec 2026 05:31:42 +0000
")
rilk_rpm_changelog(${WORK_DIR}/CHANGELOG ${WORK_DIR}/rpm-changelog 1)
file(READ ${WORK_DIR}/rpm-changelog got)
set(want "* Tue Jan 05 2027 A Person <a@example.org> - 0.2.0-1
- Second release: one item
  over two lines.
- Another.

* Sun Dec 20 2026 B Person <b@example.org> - 0.1.0-1
- First release.
")
if(NOT got STREQUAL want)
  message(FATAL_ERROR "the RPM changelog is:\n${got}\nnot:\n${want}")
endif()
