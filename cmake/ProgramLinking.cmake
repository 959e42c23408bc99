# How morwen, tirrel and morwen-lsp are linked.
#
# Both programs mostly run for a millisecond or two (a grading script starts
# them once per program), and loading shared libraries and binding their
# symbols cost a good part of that. So morwen and tirrel are static
# position-independent executables (DLX_STATIC_PIE): nothing to load, and
# address-space randomisation kept. lintian takes such a binary for a
# shared library that names no libraries, so the package carries an
# override for that one hint on those two files (packaging/lintian-overrides).
# Without DLX_STATIC_PIE, or where the toolchain cannot link a static PIE,
# the C++ runtime is still linked in and the C library stays shared
# (DLX_STATIC_RUNTIME). The language server runs once per editor session,
# where start-up does not count: it keeps the shared C library. Either way
# the linker drops the parts of the runtime the programs never call
# (--gc-sections): a quarter of the size and of the relocations to apply at
# start. The sanitizer builds, the fuzzing builds (whose fork server does
# not start in a static PIE) and the test programs stay dynamic.
#
# Flags that the user gives (CMAKE_CXX_FLAGS, CMAKE_EXE_LINKER_FLAGS) may
# make a static PIE that links but dies before main: the sanitizers' and
# profilers' runtimes want the dynamic loader. So a static PIE is taken
# only when a small program linked that way with those flags runs (or,
# when cross-compiling, where nothing runs, when the flags name none of
# -fsanitize, -pg and --coverage); otherwise the programs are linked as the
# test programs are, and the configure output says so.
option(DLX_STATIC_RUNTIME "Link the C++ runtime into the programs" ON)
option(DLX_STATIC_PIE "Link morwen and tirrel fully statically, as position-independent executables" ON)

include(CheckLinkerFlag)
include(CheckCXXSourceRuns)

# Sets `result` to whether a static PIE built with the user's flags runs.
# The answer is kept per set of flags (and per test program), so that
# configuring the same folder again with other flags asks anew.
function(dlx_check_static_pie_runs result)
  set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
  if(CMAKE_CROSSCOMPILING)
    if(flags MATCHES "-fsanitize|(^| )-pg( |$)|--coverage")
      set(${result} FALSE PARENT_SCOPE)
    else()
      set(${result} TRUE PARENT_SCOPE)
    endif()
    return()
  endif()
  set(source [[
    #include <cstdio>
    #include <string>
    int main() {
      std::string text = "static";
      return std::puts(text.c_str()) >= 0 ? 0 : 1;
    }
  ]])
  string(MD5 key "${flags}${source}")
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  set(CMAKE_REQUIRED_QUIET TRUE)
  check_cxx_source_runs("${source}" DLX_STATIC_PIE_RUNS_${key})
  set(${result} ${DLX_STATIC_PIE_RUNS_${key}} PARENT_SCOPE)
endfunction()
set(DLX_LINK_CHOSEN FALSE)
if(NOT DLX_SANITIZE AND NOT DLX_AFL AND NOT EMSCRIPTEN)
  set(DLX_LINK_CHOSEN TRUE)
  if(DLX_STATIC_PIE)
    check_linker_flag(CXX "-static-pie" DLX_HAVE_STATIC_PIE)
  endif()
  if(DLX_HAVE_STATIC_PIE)
    dlx_check_static_pie_runs(DLX_STATIC_PIE_RUNS)
    if(NOT DLX_STATIC_PIE_RUNS)
      set(DLX_LINK_CHOSEN FALSE)
    endif()
  endif()
  if(DLX_STATIC_RUNTIME)
    check_linker_flag(CXX "-static-libstdc++;-static-libgcc" DLX_HAVE_STATIC_CXX_RUNTIME)
  endif()
  if(DLX_HAVE_STATIC_PIE OR DLX_HAVE_STATIC_CXX_RUNTIME)
    check_linker_flag(CXX "-Wl,--gc-sections" DLX_HAVE_GC_SECTIONS)
  endif()
endif()

# True when morwen and tirrel are linked as static PIEs.
if(DLX_LINK_CHOSEN AND DLX_STATIC_PIE AND DLX_HAVE_STATIC_PIE)
  set(DLX_PROGRAMS_STATIC TRUE)
else()
  set(DLX_PROGRAMS_STATIC FALSE)
endif()
if(DLX_PROGRAMS_STATIC)
  message(STATUS "morwen and tirrel: linked as static PIEs")
elseif(DLX_HAVE_STATIC_PIE AND NOT DLX_STATIC_PIE_RUNS)
  message(STATUS "morwen and tirrel: linked as the test programs are, since a static PIE "
                 "built with these CMAKE_CXX_FLAGS and CMAKE_EXE_LINKER_FLAGS does not run")
endif()

# Gives `target` the link options chosen above: SERVER for the language
# server, which never links the C library in.
function(dlx_link_program target)
  cmake_parse_arguments(LINK "SERVER" "" "" ${ARGN})
  if(NOT DLX_LINK_CHOSEN)
    return()
  elseif(DLX_PROGRAMS_STATIC AND NOT LINK_SERVER)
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
