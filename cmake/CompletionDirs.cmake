# Where each shell's completion file is installed: one cache variable a
# shell, RILK_<SHELL>_COMPLETION_DIR, which a packager sets to the
# directory their distribution's shell reads. Relative values are under
# CMAKE_INSTALL_PREFIX, as with GNUInstallDirs; RILK_<SHELL>_COMPLETION_FULL_DIR
# is the absolute one, which the man page names.
#
# rilk_completion_dir(SHELL DEFAULT [PKGCONFIG MODULE VARIABLE]
#                     [SEARCH_PATH COMMAND... CANDIDATES DIR...]): the
# default is the shell's own pkg-config variable when the shell's .pc file
# is installed (its prefix and datadir replaced by this tree's); else, with
# SEARCH_PATH, the first of CANDIDATES that is in the directories COMMAND
# prints (one a line) of the installed shell; else DEFAULT.
include(GNUInstallDirs)
find_package(PkgConfig QUIET)

function(rilk_completion_dir shell default)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PKGCONFIG;SEARCH_PATH;CANDIDATES")
  string(TOUPPER "${shell}" name)
  set(var RILK_${name}_COMPLETION_DIR)
  if(arg_PKGCONFIG AND PKG_CONFIG_EXECUTABLE AND NOT DEFINED CACHE{${var}})
    list(GET arg_PKGCONFIG 0 module)
    list(GET arg_PKGCONFIG 1 variable)
    execute_process(
      COMMAND ${PKG_CONFIG_EXECUTABLE}
              --define-variable=prefix=${CMAKE_INSTALL_PREFIX}
              --define-variable=datadir=${CMAKE_INSTALL_FULL_DATADIR}
              --variable=${variable} ${module}
      OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND found MATCHES "^/")
      cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX "${found}" NORMALIZE inside)
      if(inside)
        file(RELATIVE_PATH found "${CMAKE_INSTALL_PREFIX}" "${found}")
      endif()
      set(default "${found}")
    endif()
  endif()
  if(arg_SEARCH_PATH AND NOT DEFINED CACHE{${var}})
    execute_process(COMMAND ${arg_SEARCH_PATH}
      OUTPUT_VARIABLE searched RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0)
      string(REPLACE "\n" ";" searched "${searched}")
      foreach(candidate IN LISTS arg_CANDIDATES)
        if("${CMAKE_INSTALL_PREFIX}/${candidate}" IN_LIST searched)
          set(default "${candidate}")
          break()
        endif()
      endforeach()
    endif()
  endif()
  set(${var} "${default}" CACHE STRING
      "Where ${shell}'s completion file goes (relative: under the prefix)")
  if(IS_ABSOLUTE "${${var}}")
    set(full "${${var}}")
  else()
    set(full "${CMAKE_INSTALL_PREFIX}/${${var}}")
  endif()
  set(RILK_${name}_COMPLETION_FULL_DIR "${full}" PARENT_SCOPE)
endfunction()
