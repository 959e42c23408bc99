# Sourced by the set-up scripts: installs the Debian packages the build and
# the tests need, each only when it is absent.
dlx_packages="cmake make g++ flex libgtest-dev groff-base dpkg-dev nlohmann-json3-dev $*"
# The simulator's block compiler, built on x86-64 only.
if [ "$(dpkg --print-architecture 2>/dev/null)" = amd64 ]; then
  dlx_packages="$dlx_packages libxbyak-dev"
fi
# The editor and package tests: Vim, node with npm for the TextMate tokenizer
# and the language server's client test, lintian. A node build that brings its own npm needs no Debian npm.
dlx_packages="$dlx_packages vim nodejs lintian"
# The language server's test of Neovim's built-in client.
dlx_packages="$dlx_packages neovim"
command -v npm >/dev/null 2>&1 || dlx_packages="$dlx_packages npm"

dlx_install_missing() {
  missing=""
  for package in $dlx_packages; do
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

# The browser build and its tests: Emscripten (whose optimiser needs
# Debian's acorn) and Chromium for the page tests. Asked for separately, so
# that a machine without them can still build and test the programs.
dlx_web_packages="emscripten node-acorn chromium"

dlx_install_web() {
  dlx_saved_packages=$dlx_packages
  dlx_packages=$dlx_web_packages
  dlx_web_status=0
  dlx_install_missing || dlx_web_status=$?
  dlx_packages=$dlx_saved_packages
  return "$dlx_web_status"
}
