# rilk_rpm_changelog(CHANGELOG OUTPUT RELEASE): writes OUTPUT, the RPM
# %changelog of every entry of CHANGELOG (Debian's changelog format), newest
# first:
#
#   rilk (0.1.0) unstable; urgency=medium       * Sun Dec 20 2026 A <a@b> - 0.1.0-1
#                                           ->  - First release.
#     * First release.                            continued
#       continued
#                                               (an empty line between entries)
#    -- A <a@b>  Sun, 20 Dec 2026 05:31:42 +0000
#
# RELEASE is the RPM release that every version gets.
function(rilk_rpm_changelog changelog output release)
  file(STRINGS ${changelog} lines)
  set(text "")
  set(items "")
  set(version "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^rilk \\(([^)]+)\\)")
      set(version ${CMAKE_MATCH_1})
      set(items "")
    elseif(line MATCHES "^  \\* (.*)$")
      string(APPEND items "- ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^    (.*)$")
      string(APPEND items "  ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES
           "^ -- (.+>)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
      if(version STREQUAL "")
        message(FATAL_ERROR "${changelog}: a trailer line before any entry")
      endif()
      # The day in two digits, as RPM changelogs write it.
      math(EXPR day "${CMAKE_MATCH_3}")
      if(day LESS 10)
        set(day "0${day}")
      endif()
      if(NOT text STREQUAL "")
        string(APPEND text "\n")
      endif()
      string(APPEND text "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${day} ${CMAKE_MATCH_5}"
                         " ${CMAKE_MATCH_1} - ${version}-${release}\n${items}")
      set(version "")
    endif()
  endforeach()
  file(WRITE ${output} "${text}")
endfunction()
