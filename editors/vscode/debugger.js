// The debugger of the extension: VS Code starts the debug adapter
// tirrel-dap for launch configurations of the type "tirrel", and F5 on a
// source without a launch.json debugs that source.
'use strict';
const vscode = require('vscode');

function activate(context) {
  const factory = {
    createDebugAdapterDescriptor() {
      const command = vscode.workspace.getConfiguration('morwen').get('debuggerPath', 'tirrel-dap');
      return new vscode.DebugAdapterExecutable(command, []);
    },
  };
  const provider = {
    resolveDebugConfiguration(folder, config) {
      if (!config.type && !config.request && !config.name) {
        const editor = vscode.window.activeTextEditor;
        if (!editor || editor.document.languageId !== 'morwen') return config;
        Object.assign(config, { type: 'tirrel', request: 'launch', name: 'Debug this source',
                                program: '${file}', cwd: '${fileDirname}', stopOnEntry: true });
      }
      if (!config.includeFolders) {
        config.includeFolders = vscode.workspace.getConfiguration('morwen').get('includeFolders', []);
      }
      return config;
    },
  };
  context.subscriptions.push(vscode.debug.registerDebugAdapterDescriptorFactory('tirrel', factory),
                             vscode.debug.registerDebugConfigurationProvider('tirrel', provider));
}

module.exports = { activate };
