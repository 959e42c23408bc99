# Sourced by the set-up scripts: installs the Debian packages a task needs,
# each only when it is absent; where there is no apt-get, names the
# packages for Homebrew and dnf instead.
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

# Off Debian, where there is no apt-get: the same packages by the names of
# Homebrew and of dnf (docs/building.md lists them too). Homebrew's
# compiler comes with the Xcode command line tools; without xbyak the
# simulator interprets every step; dpkg-dev and lintian are Debian's own,
# and the package tests skip without them.
dlx_brew_build="cmake flex nlohmann-json"
dlx_brew_test="googletest groff vim node neovim"
dlx_brew_web="emscripten groff"
dlx_brew_web_test=""
dlx_dnf_build="cmake make gcc-c++ flex json-devel xbyak-devel"
dlx_dnf_test="gtest-devel groff-base vim-enhanced nodejs npm neovim"
dlx_dnf_web="emscripten groff-base"
dlx_dnf_web_test="chromium"

# The commands a task needs, looked for where no package can be asked for.
dlx_build_commands="cmake make flex"
dlx_test_commands="groff vim node npm nvim"
dlx_web_commands="emcc groff"
dlx_web_test_commands=""

# Without apt-get: names the packages to install with Homebrew and with dnf
# and goes on when the tasks' commands are there (the build tells what else
# is missing); fails when one is not.
dlx_install_off_debian() {
  brew="" dnf="" commands=""
  for task in "$@"; do
    case $task in
      build) brew="$brew $dlx_brew_build" dnf="$dnf $dlx_dnf_build" commands="$commands $dlx_build_commands" ;;
      test) brew="$brew $dlx_brew_test" dnf="$dnf $dlx_dnf_test" commands="$commands $dlx_test_commands" ;;
      web) brew="$brew $dlx_brew_web" dnf="$dnf $dlx_dnf_web" commands="$commands $dlx_web_commands" ;;
      web-test) brew="$brew $dlx_brew_web_test" dnf="$dnf $dlx_dnf_web_test" ;;
      *) echo "deps.sh: unknown task $task" >&2; return 1 ;;
    esac
  done
  absent=""
  for command in $commands; do
    command -v "$command" >/dev/null 2>&1 || absent="$absent $command"
  done
  if ! command -v c++ >/dev/null 2>&1 && ! command -v g++ >/dev/null 2>&1 &&
     ! command -v clang++ >/dev/null 2>&1; then
    absent="$absent c++"
  fi
  if [ -z "$absent" ]; then
    echo "deps.sh: no apt-get here, so no package is checked; if the build misses one, see docs/building.md" >&2
    return 0
  fi
  echo "deps.sh: no apt-get here, and these commands are missing:$absent" >&2
  echo "  with Homebrew (macOS):  brew install$brew" >&2
  echo "  with dnf (Fedora):      sudo dnf install$dnf" >&2
  echo "  docs/building.md lists them; without installing anything, both programs run in a web page (docs/web.md)" >&2
  return 1
}

dlx_install_missing() {
  if ! command -v apt-get >/dev/null 2>&1; then
    dlx_install_off_debian "$@"
    return
  fi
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
