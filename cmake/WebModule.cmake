# A program of the browser build as a factory (MODULARIZE) that the page's
# workers and the node tests call: compiled to catch exceptions (its errors
# are thrown and caught), with memory that grows and a file system.
#   dlx_web_module(TARGET EXPORT_NAME NAME [FUNCTIONS f...] [RUNTIME m...] [OPTIONS o...])
function(dlx_web_module target)
  cmake_parse_arguments(MODULE "" "EXPORT_NAME" "FUNCTIONS;RUNTIME;OPTIONS" ${ARGN})
  list(TRANSFORM MODULE_FUNCTIONS PREPEND "'_")
  list(TRANSFORM MODULE_FUNCTIONS APPEND "'")
  list(TRANSFORM MODULE_RUNTIME PREPEND "'")
  list(TRANSFORM MODULE_RUNTIME APPEND "'")
  list(JOIN MODULE_FUNCTIONS "," functions)
  list(JOIN MODULE_RUNTIME "," runtime)
  target_link_options(${target} PRIVATE -fexceptions -sMODULARIZE=1 -sEXPORT_NAME=${MODULE_EXPORT_NAME}
    -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web,worker,node -sFORCE_FILESYSTEM=1
    "-sEXPORTED_RUNTIME_METHODS=[${runtime}]" ${MODULE_OPTIONS})
  if(functions)
    target_link_options(${target} PRIVATE "-sEXPORTED_FUNCTIONS=[${functions}]")
  endif()
  # Emscripten's optimiser loads acorn, which Debian keeps outside node's
  # own module path.
  if(NOT CMAKE_CXX_LINKER_LAUNCHER AND EXISTS /usr/share/nodejs/acorn)
    set_target_properties(${target} PROPERTIES
      CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
  endif()
endfunction()
