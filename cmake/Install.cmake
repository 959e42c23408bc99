# Install rules and the Debian package.
#
#   cmake --install build --prefix DIR   the programs into DIR/bin, every manual
#                                        page of man/ (compressed) into
#                                        DIR/share/man/manN by its section, the
#                                        documentation (with the README of
#                                        packaging/README.installed.md), the
#                                        examples, the
#                                        copyright file and the changelog into
#                                        DIR/share/doc/dlx-toolchain, and the
#                                        editor files where each editor looks,
#                                        and the web page when DLX_WEB_PAGE
#                                        names a built one (below)
#   cd build && cpack -G DEB             a Debian package of the same files

include(GNUInstallDirs)

set(DLX_PACKAGE_NAME dlx-toolchain)
set(DLX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${DLX_PACKAGE_NAME})

install(TARGETS morwen tirrel morwen-lsp dlx-grade tirrel-dap RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Static PIEs look like libraries without prerequisites to lintian; the
# override says why they are what they are.
if(DLX_PROGRAMS_STATIC)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${DLX_PACKAGE_NAME})
endif()

# Manual pages and the changelog are installed compressed, as Debian wants
# them; -n leaves the time and name out, so equal sources give equal files.
find_program(DLX_GZIP gzip REQUIRED)
set(DLX_COMPRESSED_DIR ${CMAKE_BINARY_DIR}/compressed)
set(DLX_COMPRESSED_FILES)
# Every page in man/, named NAME.SECTION; a new page needs no change here.
file(GLOB DLX_MANUAL_PAGES CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
     ${PROJECT_SOURCE_DIR}/man/*.[1-8])
foreach(source ${DLX_MANUAL_PAGES} packaging/changelog)
  get_filename_component(name ${source} NAME)
  set(target ${DLX_COMPRESSED_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DLX_COMPRESSED_DIR}
    COMMAND ${DLX_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${target}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND DLX_COMPRESSED_FILES ${target})
endforeach()
add_custom_target(compressed_documents ALL DEPENDS ${DLX_COMPRESSED_FILES})

foreach(source ${DLX_MANUAL_PAGES})
  get_filename_component(name ${source} NAME)
  string(REGEX REPLACE "^.*\\.([1-8])$" "\\1" section ${name})
  install(FILES ${DLX_COMPRESSED_DIR}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
install(FILES ${DLX_COMPRESSED_DIR}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${DLX_DOC_DIR})

# The README of the installed programs, not the repository's, which tells
# how to build and test from a checkout.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/README.installed.md DESTINATION ${DLX_DOC_DIR}
        RENAME README.md)
# The documents for users; the maintainers' (HACKING.md, robustness.md) stay
# in the source tree.
set(DLX_USER_DOCUMENTS docs/tutorial.md docs/editors.md docs/grading.md docs/building.md docs/web.md)
list(TRANSFORM DLX_USER_DOCUMENTS PREPEND ${PROJECT_SOURCE_DIR}/)
install(FILES ${DLX_USER_DOCUMENTS} DESTINATION ${DLX_DOC_DIR})

# Sources, include files, code files and their README; nothing else from the folder.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
        DESTINATION ${DLX_DOC_DIR}/examples
        FILES_MATCHING
        PATTERN "*.s"
        PATTERN "*.inc"
        PATTERN "*.cod"
        PATTERN "README.md")

# Editor files, each where that editor looks for system-wide files on Debian
# when the prefix is /usr. The extension for editors that read TextMate
# grammars has no such place; it is linked into a user's extension folder.
install(FILES ${PROJECT_SOURCE_DIR}/editors/vim/syntax/morwen.vim
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/vim/vimfiles/syntax)
install(FILES ${PROJECT_SOURCE_DIR}/editors/vim/ftdetect/morwen.vim
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/vim/vimfiles/ftdetect)
install(FILES ${PROJECT_SOURCE_DIR}/editors/vim/syntax/morwen.vim
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/nvim/site/syntax)
install(FILES ${PROJECT_SOURCE_DIR}/editors/vim/ftdetect/morwen.vim
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/nvim/site/ftdetect)
install(FILES ${PROJECT_SOURCE_DIR}/editors/nano/morwen.nanorc
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/nano)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/vscode/
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/${DLX_PACKAGE_NAME}/vscode-morwen
        PATTERN node_modules EXCLUDE)
# The bundle that the extension starts from, its licence, and the .vsix
# (cmake/VscodeExtension.cmake).
if(DLX_VSCODE_BUNDLE)
  install(FILES ${DLX_VSCODE_BUNDLE_FILE}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/${DLX_PACKAGE_NAME}/vscode-morwen/dist)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/${DLX_PACKAGE_NAME}/vscode-morwen)
  install(FILES ${DLX_VSCODE_VSIX} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/${DLX_PACKAGE_NAME})
endif()

# The web page comes from the browser build (a folder of its own, see
# web/CMakeLists.txt): -DDLX_WEB_PAGE=build-web/page puts it into
# share/dlx-toolchain/web, of the installation and of the Debian package.
set(DLX_WEB_PAGE "" CACHE PATH "A built web page (build-web/page) to install beside the programs")
if(DLX_WEB_PAGE)
  get_filename_component(DLX_WEB_PAGE_DIR ${DLX_WEB_PAGE} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  install(DIRECTORY ${DLX_WEB_PAGE_DIR}/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/${DLX_PACKAGE_NAME}/web)
endif()

# --- Debian package ---------------------------------------------------------

# The default passes the package checks; a packager sets the real one with
# -DDLX_PACKAGE_MAINTAINER="Name <address>".
set(DLX_DEFAULT_MAINTAINER "The DLX toolchain developers <dlx-toolchain@example.org>")
set(DLX_PACKAGE_MAINTAINER ${DLX_DEFAULT_MAINTAINER}
    CACHE STRING "Maintainer field of the Debian package")
# A build folder configured before this default keeps the old one, which the
# checks refuse.
if(DLX_PACKAGE_MAINTAINER STREQUAL "DLX toolchain developers <dlx-toolchain@localhost>")
  set_property(CACHE DLX_PACKAGE_MAINTAINER PROPERTY VALUE ${DLX_DEFAULT_MAINTAINER})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${DLX_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "assembler and simulator for a subset of the DLX processor")
set(CPACK_PACKAGE_DESCRIPTION
    "morwen translates assembly sources with macros and includes into code files;\n\
tirrel loads code files into a simulated memory and runs them step by step on a\n\
full-screen text display of registers, disassembly, counters and memory.\n\
morwen-lsp is a language server for the source language: the assembler's own\n\
errors and warnings while typing, definitions, references, hover and rename.\n\
dlx-grade grades a class of submissions with the tests of a TOML file, on\n\
every core, and writes reports that course platforms and CI read.\n\
tirrel-dap is a Debug Adapter Protocol server on the simulator's core:\n\
breakpoints, steps forward and back, registers, labels and memory in editors.\n\
Syntax highlighting for Vim, nano and editors that read TextMate grammars\n\
comes with them.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DLX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# The library dependencies are computed from the binaries when the tool for it
# is there; without it the package names the libraries the programs were linked against.
find_program(DLX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DLX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  if(DLX_LINK_CHOSEN AND DLX_STATIC_RUNTIME AND DLX_HAVE_STATIC_CXX_RUNTIME)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
  endif()
endif()

# Source packages leave out build folders and version control.
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)
