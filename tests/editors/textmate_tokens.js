// Tokenizes a source file with a TextMate grammar, the way the editors that
// read such grammars do, and prints one line per token:
//   line <TAB> first column <TAB> last column <TAB> scopes
// with lines and columns counted from 1. Arguments: the folder that holds
// node_modules with vscode-textmate and vscode-oniguruma, the grammar, the
// source file.
'use strict';
const fs = require('fs');
const path = require('path');

const [modules, grammarPath, sourcePath] = process.argv.slice(2);
const textmate = require(path.join(modules, 'node_modules', 'vscode-textmate'));
const oniguruma = require(path.join(modules, 'node_modules', 'vscode-oniguruma'));

const wasm = fs.readFileSync(
    path.join(modules, 'node_modules', 'vscode-oniguruma', 'release', 'onig.wasm'));
const onigLib = oniguruma.loadWASM(wasm.buffer).then(() => ({
  createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
  createOnigString: (text) => new oniguruma.OnigString(text),
}));

const registry = new textmate.Registry({
  onigLib,
  loadGrammar: async (scopeName) => {
    const raw = fs.readFileSync(grammarPath, 'utf8');
    const grammar = textmate.parseRawGrammar(raw, grammarPath);
    return grammar.scopeName === scopeName ? grammar : null;
  },
});

async function main() {
  const scopeName = JSON.parse(fs.readFileSync(grammarPath, 'utf8')).scopeName;
  const grammar = await registry.loadGrammar(scopeName);
  if (!grammar) throw new Error('no grammar for ' + scopeName);
  const lines = fs.readFileSync(sourcePath, 'utf8').replace(/\n$/, '').split(/\r?\n/);
  let stack = textmate.INITIAL;
  const out = [];
  lines.forEach((line, index) => {
    const result = grammar.tokenizeLine(line, stack);
    for (const token of result.tokens) {
      if (token.endIndex <= token.startIndex) continue;
      out.push([index + 1, token.startIndex + 1, token.endIndex, token.scopes.join(' ')].join('\t'));
    }
    stack = result.ruleStack;
  });
  process.stdout.write(out.join('\n') + '\n');
}

main().catch((error) => {
  process.stderr.write(String(error && error.stack || error) + '\n');
  process.exit(1);
});
