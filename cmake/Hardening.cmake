# The hardening that distributions build their packages with: a protector
# on stack buffers, checked variants of the string and memory functions, a
# position-independent executable, and relocations resolved at start-up and
# then made read-only (relro, now). bench/RESULTS.md and the packaging
# notes (packaging/README.md) give what this costs at start-up.
#
# It only ever adds: a flag whose subject the caller's own flags already
# name (CFLAGS, CXXFLAGS, LDFLAGS or the -D options of those) is left to
# them, so that a distribution's -D_FORTIFY_SOURCE=3 or -fstack-clash-
# protection stays as it is, and RILK_HARDEN=OFF leaves all of it out.
#
# rilk_harden(TARGET) applies it to one target; the benchmark floors stay
# as they are, so that they measure the same work with or without it.
option(RILK_HARDEN "Build rilk with the hardening flags of distribution packages" ON)

include(CheckPIESupported)
check_pie_supported()

# The caller's compile and link flags, for the build type in use too.
string(TOUPPER "${CMAKE_BUILD_TYPE}" rilk_build_type)
set(rilk_caller_compile_flags
    "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_C_FLAGS_${rilk_build_type}} ${CMAKE_CXX_FLAGS_${rilk_build_type}}")
set(rilk_caller_link_flags
    "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${rilk_build_type}}")

# rilk_caller_names(OUT REGEX FLAGS): OUT is true when FLAGS match REGEX.
function(rilk_caller_names out regex flags)
  if(" ${flags} " MATCHES "${regex}")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

rilk_caller_names(rilk_caller_stack_protector "[ ]-f(no-)?stack-protector"
                  "${rilk_caller_compile_flags}")
rilk_caller_names(rilk_caller_fortify "_FORTIFY_SOURCE"
                  "${rilk_caller_compile_flags}")
rilk_caller_names(rilk_caller_pie "[ ]-(f(no-)?(pie|PIE)|(no-)?pie)[ ]"
                  "${rilk_caller_compile_flags} ${rilk_caller_link_flags}")
rilk_caller_names(rilk_caller_relro "relro" "${rilk_caller_link_flags}")
rilk_caller_names(rilk_caller_now "-z[ ,]?(now|lazy)" "${rilk_caller_link_flags}")

function(rilk_harden target)
  if(NOT RILK_HARDEN)
    return()
  endif()
  if(NOT rilk_caller_pie)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  if(NOT rilk_caller_stack_protector)
    target_compile_options(${target} PRIVATE -fstack-protector-strong)
  endif()
  # The checked functions need the optimiser, and AddressSanitizer checks
  # the same calls on its own.
  if(NOT rilk_caller_fortify AND NOT RILK_SANITIZE)
    target_compile_options(${target} PRIVATE
      "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    if(NOT rilk_caller_relro)
      target_link_options(${target} PRIVATE -Wl,-z,relro)
    endif()
    if(NOT rilk_caller_now)
      target_link_options(${target} PRIVATE -Wl,-z,now)
    endif()
  endif()
endfunction()
