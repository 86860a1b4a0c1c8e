# Run by CPack after it has made its packages (CPACK_POST_BUILD_SCRIPTS):
# packs every .tar.gz among them again so that its bytes depend on its
# contents alone, not on who built it, where, or when. CPack's archive
# records the building user as owner, the files' own times, and the
# directories that several components share once for each component.
#
# The new archive has each entry once, sorted by name; owner and group 0
# (root) by number; directories and executables rwxr-xr-x, the other files
# rw-r--r--; every time SOURCE_DATE_EPOCH when it is set; and gzip -n,
# without a name or a time stamp.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.tar\\.gz$")
    continue()
  endif()
  set(work ${package}.repack)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  execute_process(COMMAND tar -xzf ${package} -C ${work}
                  COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB top RELATIVE ${work} ${work}/*)
  set(mtime)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(mtime --mtime=@$ENV{SOURCE_DATE_EPOCH})
  endif()
  execute_process(
    COMMAND tar --sort=name --owner=0 --group=0 --numeric-owner
                --mode=u=rwX,go=rX ${mtime} --format=gnu -cf - ${top}
    COMMAND gzip -9n
    WORKING_DIRECTORY ${work}
    OUTPUT_FILE ${package}.new
    COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME ${package}.new ${package})
  file(REMOVE_RECURSE ${work})
endforeach()
