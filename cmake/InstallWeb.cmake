# Install rules of the browser build: the built page, static files only.
#
#   cmake --install build-web --prefix DIR   the page into DIR/share/dlx-toolchain/web
include(GNUInstallDirs)
install(DIRECTORY ${CMAKE_BINARY_DIR}/page/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/dlx-toolchain/web)
