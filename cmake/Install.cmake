# Install rules and the Debian package.
#
#   cmake --install build --prefix DIR   the programs into DIR/bin, their manual
#                                        pages into DIR/share/man/man1, the
#                                        documentation and the examples into
#                                        DIR/share/doc/dlx-toolchain
#   cd build && cpack -G DEB             a Debian package of the same files

include(GNUInstallDirs)

set(DLX_PACKAGE_NAME dlx-toolchain)
set(DLX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${DLX_PACKAGE_NAME})

install(TARGETS morwen tirrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/man/morwen.1 ${PROJECT_SOURCE_DIR}/man/tirrel.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The top-level README is optional so that a checkout without one still installs.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${DLX_DOC_DIR} OPTIONAL)

# Sources, include files, code files and their README; nothing else from the folder.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
        DESTINATION ${DLX_DOC_DIR}/examples
        FILES_MATCHING
        PATTERN "*.s"
        PATTERN "*.inc"
        PATTERN "*.cod"
        PATTERN "README.md")

# --- Debian package ---------------------------------------------------------

set(DLX_PACKAGE_MAINTAINER "DLX toolchain developers <dlx-toolchain@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${DLX_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "assembler and simulator for a subset of the DLX processor")
set(CPACK_PACKAGE_DESCRIPTION
    "morwen translates assembly sources with macros and includes into code files;\n\
tirrel loads code files into a simulated memory and runs them step by step on a\n\
full-screen text display of registers, disassembly, counters and memory.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DLX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# The library dependencies are computed from the binaries when the tool for it
# is there; without it the package names the two libraries every build needs.
find_program(DLX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DLX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()

# Source packages leave out build folders and version control.
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)
