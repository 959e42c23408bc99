#!/bin/sh
# The client test of tirrel-dap under CTest: installs the pinned client
# library into the build folder, then runs the node test.
#   run.sh BUILD_FOLDER ADAPTER TIRREL MORWEN SOURCE_ROOT
# Exits 77 (skipped) where node or npm is missing.
set -eu
build=$1 adapter=$2 tirrel=$3 morwen=$4 root=$5
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || { echo "node or npm is not installed"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
modules=$build/dap-npm
sh "$here/npm-setup.sh" "$modules"
work=$(mktemp -d "$build/dap-client.XXXXXX")
trap 'rm -rf "$work"' EXIT
node --test-reporter=tap "$here/client_test.js" "$modules/node_modules" "$adapter" "$tirrel" "$morwen" "$work" "$root" \
  "$build/dap-transcript.msg"
