# The hardening that distributions build their packages with: a protector
# on stack buffers, checked variants of the string and memory functions, a
# position-independent executable, and relocations resolved at start-up and
# then made read-only (relro, now). bench/RESULTS.md and the packaging
# notes (packaging/README.md) give what this costs at start-up.
#
# rilk_harden(TARGET) applies it to one target; the benchmark floors stay
# as they are, so that they measure the same work with or without it.
option(RILK_HARDEN "Build rilk with the hardening flags of distribution packages" ON)

include(CheckPIESupported)
check_pie_supported()

function(rilk_harden target)
  if(NOT RILK_HARDEN)
    return()
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -fstack-protector-strong)
  # The checked functions need the optimiser, and AddressSanitizer checks
  # the same calls on its own.
  if(NOT RILK_SANITIZE)
    target_compile_options(${target} PRIVATE
      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now)
  endif()
endfunction()
