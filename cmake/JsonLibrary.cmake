# The JSON library (nlohmann-json) for a target: its CMake package where
# there is one. The library is header-only: a cross build (the browser
# build) that finds no package for it includes the host's headers, but only
# their own folder, since the host's other headers would shadow the cross
# compiler's.
#   dlx_link_json(TARGET PUBLIC|PRIVATE)
function(dlx_link_json target scope)
  if(DLX_WEB)
    find_package(nlohmann_json 3 QUIET)
  endif()
  if(NOT DLX_WEB OR nlohmann_json_FOUND)
    find_package(nlohmann_json 3 REQUIRED)
    target_link_libraries(${target} ${scope} nlohmann_json::nlohmann_json)
    return()
  endif()
  find_path(DLX_NLOHMANN_INCLUDE_DIR nlohmann/json.hpp
            PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(nlohmann_only ${CMAKE_BINARY_DIR}/nlohmann_only)
  if(NOT EXISTS ${nlohmann_only}/nlohmann)
    file(MAKE_DIRECTORY ${nlohmann_only})
    file(CREATE_LINK ${DLX_NLOHMANN_INCLUDE_DIR}/nlohmann ${nlohmann_only}/nlohmann SYMBOLIC)
  endif()
  target_include_directories(${target} SYSTEM ${scope} ${nlohmann_only})
endfunction()
