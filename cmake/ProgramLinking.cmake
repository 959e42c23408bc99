# How morwen, tirrel and morwen-lsp are linked.
#
# Both programs mostly run for a millisecond or two (a grading script starts
# them once per program), and loading the shared C++ runtime and binding
# its symbols cost more than the whole run of a small program. So the C++
# runtime is linked into the programs; the C library stays shared, as a
# Debian package wants it. DLX_STATIC_PIE links the C library in too (a
# static position-independent executable, which keeps address-space
# randomisation), for installations outside a package where start-up
# counts most: lintian warns about such binaries. Either way the linker
# drops the parts of the runtime the programs never call (--gc-sections):
# a quarter of the size, a quarter of the relocations to apply at start.
# The sanitizer builds and
# the test programs stay dynamic. The language server is linked like the
# programs, so that the package needs the same libraries for all three.
option(DLX_STATIC_RUNTIME "Link the C++ runtime into the programs" ON)
option(DLX_STATIC_PIE "Link the programs fully statically (not for the Debian package)" OFF)

include(CheckLinkerFlag)
if(NOT DLX_SANITIZE AND NOT EMSCRIPTEN)
  if(DLX_STATIC_PIE)
    check_linker_flag(CXX "-static-pie" DLX_HAVE_STATIC_PIE)
  endif()
  if(DLX_STATIC_RUNTIME)
    check_linker_flag(CXX "-static-libstdc++;-static-libgcc" DLX_HAVE_STATIC_CXX_RUNTIME)
  endif()
  if(DLX_HAVE_STATIC_PIE OR DLX_HAVE_STATIC_CXX_RUNTIME)
    check_linker_flag(CXX "-Wl,--gc-sections" DLX_HAVE_GC_SECTIONS)
  endif()
endif()

# Gives `target` the link options chosen above.
function(dlx_link_program target)
  if(DLX_STATIC_PIE AND DLX_HAVE_STATIC_PIE)
    target_link_options(${target} PRIVATE -static-pie)
  elseif(DLX_STATIC_RUNTIME AND DLX_HAVE_STATIC_CXX_RUNTIME)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  else()
    return()
  endif()
  if(DLX_HAVE_GC_SECTIONS)
    target_link_options(${target} PRIVATE -Wl,--gc-sections)
  endif()
endfunction()
