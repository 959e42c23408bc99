// Starts the language server morwen-lsp for morwen sources when it can be
// found; without it the extension gives syntax highlighting only. The
// build bundles this file with the client library into dist/extension.js.
'use strict';
const vscode = require('vscode');

let client;

function activate(context) {
  require('./debugger').activate(context);
  let languageclient;
  try {
    languageclient = require('vscode-languageclient/node');
  } catch (missing) {
    return;  // the client library is not installed: highlighting only
  }
  const settings = vscode.workspace.getConfiguration('morwen');
  const command = settings.get('serverPath', 'morwen-lsp');
  const server = { command, transport: languageclient.TransportKind.stdio };
  client = new languageclient.LanguageClient('morwen', 'morwen-lsp', server, {
    documentSelector: [{ scheme: 'file', language: 'morwen' }],
    initializationOptions: { includeFolders: settings.get('includeFolders', []) },
    synchronize: { configurationSection: 'morwen' },
  });
  // A server that is not on the PATH leaves the editor as it was.
  client.start().catch(() => { client = undefined; });
  context.subscriptions.push({ dispose: () => client && client.stop() });
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
