# The VS Code extension, bundled: its client library and its own code made
# into one file by esbuild (as the page is), so that the installed folder
# starts the language server without an `npm ci` of its own, and packed
# into a .vsix by vsce. Its npm packages are pinned in
# editors/vscode/package-lock.json; the work is done in a copy of the
# folder in the build tree.
find_program(DLX_NPM_FOR_EXTENSION npm)
set(DLX_VSCODE_BUNDLE_DEFAULT OFF)
if(DLX_NPM_FOR_EXTENSION)
  set(DLX_VSCODE_BUNDLE_DEFAULT ON)
endif()
option(DLX_VSCODE_BUNDLE "Bundle the VS Code extension and pack its .vsix (needs npm and its registry)"
       ${DLX_VSCODE_BUNDLE_DEFAULT})
if(NOT DLX_VSCODE_BUNDLE)
  return()
endif()
if(NOT DLX_NPM_FOR_EXTENSION)
  message(FATAL_ERROR "DLX_VSCODE_BUNDLE needs npm")
endif()

set(DLX_VSCODE_SOURCE ${PROJECT_SOURCE_DIR}/editors/vscode)
set(DLX_VSCODE_STAGE ${CMAKE_BINARY_DIR}/vscode-morwen)
set(DLX_VSCODE_FILES package.json package-lock.json .vscodeignore extension.js debugger.js language-configuration.json
    syntaxes/morwen.tmLanguage.json)
set(DLX_VSCODE_INPUTS ${PROJECT_SOURCE_DIR}/LICENSE)
set(DLX_VSCODE_COPIES COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${DLX_VSCODE_STAGE}/LICENSE)
foreach(file ${DLX_VSCODE_FILES})
  list(APPEND DLX_VSCODE_INPUTS ${DLX_VSCODE_SOURCE}/${file})
  list(APPEND DLX_VSCODE_COPIES COMMAND ${CMAKE_COMMAND} -E copy ${DLX_VSCODE_SOURCE}/${file}
       ${DLX_VSCODE_STAGE}/${file})
endforeach()
file(MAKE_DIRECTORY ${DLX_VSCODE_STAGE})
set(DLX_VSCODE_BUNDLE_FILE ${DLX_VSCODE_STAGE}/dist/extension.js)
set(DLX_VSCODE_VSIX ${CMAKE_BINARY_DIR}/morwen-${PROJECT_VERSION}.vsix)
add_custom_command(OUTPUT ${DLX_VSCODE_BUNDLE_FILE} ${DLX_VSCODE_VSIX}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DLX_VSCODE_STAGE}/syntaxes
  ${DLX_VSCODE_COPIES}
  COMMAND ${DLX_NPM_FOR_EXTENSION} ci --no-audit --no-fund --loglevel=error
  COMMAND ${DLX_NPM_FOR_EXTENSION} run --silent bundle
  COMMAND ${DLX_NPM_FOR_EXTENSION} exec --offline -- vsce package --no-dependencies --out ${DLX_VSCODE_VSIX}
  WORKING_DIRECTORY ${DLX_VSCODE_STAGE}
  DEPENDS ${DLX_VSCODE_INPUTS}
  COMMENT "Bundling the VS Code extension and packing its .vsix"
  VERBATIM)
add_custom_target(vscode_extension ALL DEPENDS ${DLX_VSCODE_BUNDLE_FILE} ${DLX_VSCODE_VSIX})
