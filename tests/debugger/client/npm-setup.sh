#!/bin/sh
# Installs the test client library of VS Code's debug adapters, pinned by
# the lock file beside this script, into FOLDER/node_modules with npm ci.
# Returns at once when the installed lock matches; a lock keeps tests that
# run side by side from installing twice.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
folder=$1
installed() {
  [ -f "$folder/node_modules/@vscode/debugadapter-testsupport/package.json" ] &&
    cmp -s "$here/package-lock.json" "$folder/package-lock.json"
}
installed && exit 0
mkdir -p "$folder"
exec 9>"$folder/.install-lock"
flock 9
installed && exit 0
cp "$here/package.json" "$here/package-lock.json" "$folder/"
(cd "$folder" && npm ci --no-audit --no-fund --loglevel=error >&2)
installed
