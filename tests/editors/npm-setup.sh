#!/bin/sh
# Installs the TextMate tokenizer and its regular expression engine from the
# npm registry into FOLDER/node_modules. Returns at once when they are there;
# a lock keeps tests that run side by side from installing twice.
set -eu
folder=$1
installed() {
  [ -f "$folder/node_modules/vscode-textmate/package.json" ] &&
    [ -f "$folder/node_modules/vscode-oniguruma/release/onig.wasm" ]
}
installed && exit 0
mkdir -p "$folder"
exec 9>"$folder/.install-lock"
flock 9
installed && exit 0
npm install --prefix "$folder" --no-save --no-package-lock --no-audit --no-fund \
  --loglevel=error vscode-textmate@9 vscode-oniguruma@2 >&2
installed
