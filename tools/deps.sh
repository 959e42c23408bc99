# Sourced by the set-up scripts: installs the Debian packages a task needs,
# each only when it is absent.
#   dlx_install_missing build        what building and running the programs need
#   dlx_install_missing build test   that and what the test suite needs
#   dlx_install_missing web          what the browser build needs
#   dlx_install_missing web web-test that and what its tests need

# Building and running: the compiler and build tools, the scanner generator,
# the JSON library of the batch report, the TOML library of the grader's
# tests files, and on x86-64 the assembler library of the simulator's block
# compiler.
dlx_build_packages="cmake make g++ flex nlohmann-json3-dev libtomlplusplus-dev"
if [ "$(dpkg --print-architecture 2>/dev/null)" = amd64 ]; then
  dlx_build_packages="$dlx_build_packages libxbyak-dev"
fi

# The tests: GoogleTest, groff for the manual pages, dpkg-dev and lintian for
# the package, Vim and node with npm for the editor tests and the language
# server's client test, Neovim for the test of its built-in client, Python
# for reading the grader's reports back with its parsers. A node
# build that brings its own npm needs no Debian npm.
dlx_test_packages="libgtest-dev groff-base dpkg-dev lintian vim nodejs neovim python3"
command -v npm >/dev/null 2>&1 || dlx_test_packages="$dlx_test_packages npm"

dlx_install_missing() {
  wanted=""
  for task in "$@"; do
    case $task in
      build) wanted="$wanted $dlx_build_packages" ;;
      test) wanted="$wanted $dlx_test_packages" ;;
      web) wanted="$wanted $dlx_web_packages" ;;
      web-test) wanted="$wanted $dlx_web_test_packages" ;;
      *) echo "deps.sh: unknown task $task" >&2; return 1 ;;
    esac
  done
  missing=""
  for package in $wanted; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
      missing="$missing $package"
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    apt-get install -y -q $missing || { apt-get update -q && apt-get install -y -q $missing; }
  elif command -v sudo >/dev/null 2>&1; then
    sudo apt-get install -y -q $missing
  else
    echo "Please install these Debian packages first:$missing" >&2
    echo "  apt-get install$missing" >&2
    return 1
  fi
}

# The browser build: Emscripten (whose optimiser needs Debian's acorn) and
# groff, which renders the manual pages for the page's help; its tests also
# need Chromium. Asked for separately (tools/build-web, tools/test-web), so
# that a machine without them can still build and test the programs.
dlx_web_packages="emscripten node-acorn groff-base"
dlx_web_test_packages="chromium"

dlx_install_web() { dlx_install_missing web; }
