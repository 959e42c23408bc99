// Drives morwen-lsp over stdio with the protocol library that VS Code's
// language client is built on, as an editor would: usage:
//   node client_test.js NODE_MODULES SERVER MORWEN WORK_FOLDER SOURCE_ROOT
'use strict';
const path = require('path');
const fs = require('fs');
const { spawn, spawnSync } = require('child_process');
const test = require('node:test');
const assert = require('node:assert');
const [modules, serverBin, morwenBin, work, sourceRoot] = process.argv.slice(2);
const rpc = require(path.join(modules, 'vscode-languageserver-protocol/node'));

// A fresh copy of the examples: the rename writes into it.
const examples = path.join(work, 'examples');
fs.mkdirSync(examples, { recursive: true });
for (const name of ['sum.s', 'table.inc', 'macros.inc', 'mul.s'])
  fs.copyFileSync(path.join(sourceRoot, 'examples', name), path.join(examples, name));
const uriOf = (name) => 'file://' + path.join(examples, name);
const sumUri = uriOf('sum.s');
let sumText = fs.readFileSync(path.join(examples, 'sum.s'), 'utf8');

function place(text, word, nth = 0, into = 1) {
  const lines = text.split('\n');
  for (let line = 0; line < lines.length; ++line) {
    let at = -1;
    while ((at = lines[line].indexOf(word, at + 1)) >= 0) {
      if (lines[line].slice(0, at).includes('*')) break;  // not in a comment
      if (nth-- === 0) return { line, character: at + into };
    }
  }
  throw new Error('no ' + word);
}

function startServer() {
  const child = spawn(serverBin, [], { cwd: work, stdio: ['pipe', 'pipe', 'inherit'] });
  const connection = rpc.createProtocolConnection(
    new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin));
  const diagnostics = new Map();
  const waiters = [];
  connection.onNotification(rpc.PublishDiagnosticsNotification.type, (params) => {
    diagnostics.set(params.uri, params.diagnostics);
    for (const waiter of waiters.splice(0)) waiter();
  });
  connection.listen();
  // Resolves when a publication for `uri` satisfies `ok`.
  const until = (uri, ok) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no diagnostics for ' + uri)), 30000);
    const check = () => {
      if (diagnostics.has(uri) && ok(diagnostics.get(uri))) {
        clearTimeout(timer);
        resolve(diagnostics.get(uri));
      } else {
        waiters.push(check);
      }
    };
    check();
  });
  return { child, connection, until, diagnostics };
}

async function initialize(server) {
  const result = await server.connection.sendRequest(rpc.InitializeRequest.type,
    { processId: process.pid, rootUri: 'file://' + examples, capabilities: {}, workspaceFolders: null });
  server.connection.sendNotification(rpc.InitializedNotification.type, {});
  return result;
}

function open(server, name, text) {
  server.connection.sendNotification(rpc.DidOpenTextDocumentNotification.type,
    { textDocument: { uri: uriOf(name), languageId: 'morwen', version: 1, text } });
}

const td = (uri, position) => ({ textDocument: { uri }, position });

test('an editor session on the examples', async (t) => {
  const server = startServer();
  const init = await initialize(server);
  assert.ok(init.capabilities.hoverProvider);
  assert.deepStrictEqual(init.capabilities.semanticTokensProvider.legend.tokenTypes.slice(0, 3),
    ['comment', 'keyword', 'mnemonic']);
  open(server, 'sum.s', sumText);
  await server.until(sumUri, (d) => d.length === 0);

  await t.test('an error appears at its line and goes when fixed', async () => {
    const broken = sumText.replace('BNEZ R2 loop', 'BNEZ R2 lopp');
    let version = 2;
    server.connection.sendNotification(rpc.DidChangeTextDocumentNotification.type,
      { textDocument: { uri: sumUri, version: version++ }, contentChanges: [{ text: broken }] });
    const found = await server.until(sumUri, (d) => d.length > 0);
    assert.strictEqual(found.length, 1);
    assert.strictEqual(found[0].code, 105);
    assert.strictEqual(found[0].severity, 1);
    assert.deepStrictEqual(found[0].range.start, place(broken, 'lopp', 0, 0));
    assert.match(found[0].message, /This is not allowed: 'lopp' !/);
    server.connection.sendNotification(rpc.DidChangeTextDocumentNotification.type,
      { textDocument: { uri: sumUri, version: version++ }, contentChanges: [{ text: sumText }] });
    await server.until(sumUri, (d) => d.length === 0);
  });

  await t.test('definition of a label in an included file', async () => {
    const found = await server.connection.sendRequest(rpc.DefinitionRequest.type, td(sumUri, place(sumText, 'table')));
    assert.strictEqual(found.length, 1);
    assert.strictEqual(found[0].uri, uriOf('table.inc'));
    const include = fs.readFileSync(path.join(examples, 'table.inc'), 'utf8');
    assert.deepStrictEqual(found[0].range.start, place(include, 'table:', 0, 0));
  });

  await t.test('hover on LW shows its row of the instruction table', async () => {
    const hover = await server.connection.sendRequest(rpc.HoverRequest.type, td(sumUri, place(sumText, 'LW')));
    assert.match(hover.contents.value, /\| `LW Rd Rs imm` \| Rd := the word at address Rs \+ imm \| I, opcode `\$23` \| 2 \|/);
    const label = await server.connection.sendRequest(rpc.HoverRequest.type, td(sumUri, place(sumText, 'loop', 1)));
    assert.match(label.contents.value, /label `loop`: address 0x00000003/);
  });

  await t.test('completion of a label', async () => {
    // At the start of a word nothing typed narrows the list; one letter in, only what begins with it.
    const list = await server.connection.sendRequest(rpc.CompletionRequest.type, td(sumUri, place(sumText, 'loop', 1, 0)));
    const labels = list.items.map((item) => item.label);
    for (const label of ['loop', 'table', 'COUNT', 'ADDI', 'R31']) assert.ok(labels.includes(label), label);
    const typed = await server.connection.sendRequest(rpc.CompletionRequest.type, td(sumUri, place(sumText, 'loop', 1, 1)));
    assert.ok(typed.items.some((item) => item.label === 'loop'));
    assert.ok(typed.items.every((item) => item.label[0].toLowerCase() === 'l'), JSON.stringify(typed.items));
  });

  await t.test('signature help inside ADDI', async () => {
    const at = place(sumText, 'ADDI R3 R0', 0, 0);
    const help = await server.connection.sendRequest(rpc.SignatureHelpRequest.type,
      td(sumUri, { line: at.line, character: at.character + 'ADDI R3 '.length }));
    assert.strictEqual(help.signatures[0].label, 'ADDI Rd Rs imm');
    assert.strictEqual(help.activeParameter, 1);
  });

  await t.test('a rename changes the main source and an include, and the code stays', async () => {
    const assemble = (out) => {
      const run = spawnSync(morwenBin, ['sum.s', out], { cwd: examples });
      assert.strictEqual(run.status, 1, String(run.stdout));
      return fs.readFileSync(path.join(examples, out));
    };
    const before = assemble('before.cod');
    const refused = await server.connection.sendRequest(rpc.RenameRequest.type,
      { ...td(sumUri, place(sumText, 'table')), newName: 'loop' }).then(() => null, (e) => e);
    assert.ok(refused);
    assert.match(refused.message, /'loop' is already the name/);
    const edit = await server.connection.sendRequest(rpc.RenameRequest.type,
      { ...td(sumUri, place(sumText, 'table')), newName: 'words' });
    assert.deepStrictEqual(Object.keys(edit.changes).sort(), [sumUri, uriOf('table.inc')].sort());
    for (const [uri, edits] of Object.entries(edit.changes)) {
      const file = uri.slice('file://'.length);
      const lines = fs.readFileSync(file, 'utf8').split('\n');
      for (const e of edits.sort((a, b) => b.range.start.character - a.range.start.character)) {
        const l = lines[e.range.start.line];
        lines[e.range.start.line] = l.slice(0, e.range.start.character) + e.newText + l.slice(e.range.end.character);
      }
      fs.writeFileSync(file, lines.join('\n'));
    }
    const renamed = fs.readFileSync(path.join(examples, 'sum.s'), 'utf8');
    assert.ok(renamed.includes('DC words') && !/\btable\b(?!\.inc)/.test(renamed.replace(/\*.*$/gm, '')));
    assert.ok(fs.readFileSync(path.join(examples, 'table.inc'), 'utf8').includes('words:'));
    assert.deepStrictEqual(assemble('after.cod'), before);
  });

  await t.test('unknown methods and requests after shutdown', async () => {
    const unknown = await server.connection.sendRequest('morwen/noSuchMethod', {}).then(() => null, (e) => e);
    assert.strictEqual(unknown.code, rpc.ErrorCodes.MethodNotFound);
    server.connection.sendNotification('morwen/noSuchNotification', {});
    const outside = await server.connection.sendRequest(rpc.HoverRequest.type,
      td(sumUri, { line: 100000, character: 5 }));
    assert.strictEqual(outside, null);
    await server.connection.sendRequest(rpc.ShutdownRequest.type);
    const late = await server.connection.sendRequest(rpc.HoverRequest.type, td(sumUri, place(sumText, 'LW')))
      .then(() => null, (e) => e);
    assert.strictEqual(late.code, rpc.ErrorCodes.InvalidRequest);
    const exited = new Promise((resolve) => server.child.on('exit', resolve));
    server.connection.sendNotification(rpc.ExitNotification.type);
    assert.strictEqual(await exited, 0);
  });
});

// A main source in a sub-folder with its include beside it, names after
// letters of two and four bytes (one and two UTF-16 units), asked from the
// include as well as from the main source.
test('one program, whichever of its files asks', async (t) => {
  const tree = path.join(work, 'tree');
  fs.mkdirSync(path.join(tree, 'sub'), { recursive: true });
  const file = (name) => path.join(tree, 'sub', name);
  const uri = (name) => 'file://' + file(name);
  const mainText = '        PC = 0\n#include data.inc\nZähler𝄞: ADDI R1 R0 count\n        LW   R2 R0 table\n';
  const dataText = 'count: = 5\ntable:  DC Zähler𝄞\n';
  const otherText = '#include data.inc\n        PC = 0\n        ADDI R3 R0 count\n';
  fs.writeFileSync(file('main.s'), mainText);
  fs.writeFileSync(file('data.inc'), dataText);
  fs.writeFileSync(file('other.s'), otherText);
  const server = startServer();
  const result = await server.connection.sendRequest(rpc.InitializeRequest.type,
    { processId: process.pid, rootUri: 'file://' + tree, capabilities: {}, workspaceFolders: null });
  assert.strictEqual(result.capabilities.textDocumentSync.change, 2);
  server.connection.sendNotification(rpc.InitializedNotification.type, {});
  const openAt = (name, text) => server.connection.sendNotification(rpc.DidOpenTextDocumentNotification.type,
    { textDocument: { uri: uri(name), languageId: 'morwen', version: 1, text } });
  openAt('main.s', mainText);
  openAt('data.inc', dataText);
  await server.until(uri('main.s'), (d) => d.length === 0);
  const countInMain = { line: 2, character: 'Zähler𝄞: ADDI R1 R0 '.length + 1 };
  assert.strictEqual(countInMain.character, 22);  // UTF-16 units, not the 26 bytes

  await t.test('definition from the include finds the main source, and back', async () => {
    const fromInclude = await server.connection.sendRequest(rpc.DefinitionRequest.type,
      td(uri('data.inc'), { line: 1, character: 13 }));
    assert.deepStrictEqual(fromInclude, [{ uri: uri('main.s'),
      range: { start: { line: 2, character: 0 }, end: { line: 2, character: 8 } } }]);
    const fromMain = await server.connection.sendRequest(rpc.DefinitionRequest.type, td(uri('main.s'), countInMain));
    assert.deepStrictEqual(fromMain, [{ uri: uri('data.inc'),
      range: { start: { line: 0, character: 0 }, end: { line: 0, character: 5 } } }]);
    const references = await server.connection.sendRequest(rpc.ReferencesRequest.type,
      { ...td(uri('data.inc'), { line: 1, character: 12 }), context: { includeDeclaration: true } });
    assert.deepStrictEqual(references.map((r) => r.uri).sort(), [uri('data.inc'), uri('main.s')].sort());
  });

  await t.test('an unsaved change of the include reaches its main source', async () => {
    server.connection.sendNotification(rpc.DidChangeTextDocumentNotification.type, {
      textDocument: { uri: uri('data.inc'), version: 2 },
      contentChanges: [{ range: { start: { line: 0, character: 0 }, end: { line: 0, character: 5 } }, text: 'cnt' }] });
    const broken = await server.until(uri('main.s'), (d) => d.length > 0);
    assert.strictEqual(broken[0].range.start.line, 2);
    server.connection.sendNotification(rpc.DidChangeTextDocumentNotification.type, {
      textDocument: { uri: uri('data.inc'), version: 3 },
      contentChanges: [{ range: { start: { line: 0, character: 0 }, end: { line: 0, character: 3 } }, text: 'count' }] });
    await server.until(uri('main.s'), (d) => d.length === 0);
  });

  await t.test('a rename from the include edits every file of every program that reads it', async () => {
    openAt('other.s', otherText);
    await server.until(uri('other.s'), (d) => d.length === 0);
    const edit = await server.connection.sendRequest(rpc.RenameRequest.type,
      { ...td(uri('data.inc'), { line: 0, character: 2 }), newName: 'total' });
    assert.deepStrictEqual(Object.keys(edit.changes).sort(), [uri('data.inc'), uri('main.s'), uri('other.s')].sort());
    assert.deepStrictEqual(edit.changes[uri('main.s')],
      [{ range: { start: { line: 2, character: 21 }, end: { line: 2, character: 26 } }, newText: 'total' }]);
    assert.strictEqual(edit.changes[uri('data.inc')].length, 1);
    const renamedLabel = await server.connection.sendRequest(rpc.RenameRequest.type,
      { ...td(uri('data.inc'), { line: 1, character: 13 }), newName: 'Zählerin' });
    assert.deepStrictEqual(renamedLabel.changes[uri('main.s')][0].range.end, { line: 2, character: 8 });
    server.child.kill();
  });
});

// Errors that the assembler finds in a macro's body or in a file that is
// not open are also shown where the open source brings them in.
test('errors where the reader looks', async (t) => {
  const folder = path.join(work, 'places');
  fs.mkdirSync(folder, { recursive: true });
  const server = startServer();
  await server.connection.sendRequest(rpc.InitializeRequest.type,
    { processId: process.pid, rootUri: 'file://' + folder, capabilities: {}, workspaceFolders: null });
  server.connection.sendNotification(rpc.InitializedNotification.type, {});
  const cases = [
    { name: 'macro', main: '        PC = 0\nMA BAD (0)\n        ADD R1 R2 R99\nME\n        NOP\n        BAD\n',
      line: 5, prefix: "in the expansion of macro 'BAD' called here: ", inner: 2, innerFile: 'macro.s' },
    { name: 'include', main: '        PC = 0\n        NOP\n#include bad.inc\n        NOP\n',
      include: ['bad.inc', '        NOP\n        ADD R1 R2 R99\n'],
      line: 2, prefix: 'in the included file bad.inc: ', inner: 1, innerFile: 'bad.inc' },
    { name: 'notice', main: '        PC = 0\nstart:  NOP\nMA JUMP (0)\n        BEQZ R1 start\nME\n        JUMP\n        ADDI R1 R0 nowhere\n',
      line: 6, prefix: '' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      if (c.include) fs.writeFileSync(path.join(folder, c.include[0]), c.include[1]);
      const uri = 'file://' + path.join(folder, c.name + '.s');
      server.connection.sendNotification(rpc.DidOpenTextDocumentNotification.type,
        { textDocument: { uri, languageId: 'morwen', version: 7, text: c.main } });
      const found = await server.until(uri, (d) => d.some((e) => e.range.start.line === c.line));
      const shown = found.find((e) => e.range.start.line === c.line);
      assert.ok(shown.message.startsWith(c.prefix), shown.message);
      if (c.inner !== undefined) {
        const related = shown.relatedInformation[0].location;
        assert.strictEqual(related.uri, 'file://' + path.join(folder, c.innerFile));
        assert.strictEqual(related.range.start.line, c.inner);
      }
      for (const published of server.diagnostics.keys()) assert.ok(!published.includes('DEBUG'), published);
    });
  }

  await t.test('a source that includes itself: the answers stop where the assembler does', async () => {
    const lines = ['#include self.s'];
    for (let i = 0; i < 498; ++i) lines.push(`l${i}:  ADDI R1 R1 ${i}`);
    lines.push('#include self.s', '');
    const text = lines.join('\n');
    fs.writeFileSync(path.join(folder, 'self.s'), text);
    const uri = 'file://' + path.join(folder, 'self.s');
    server.connection.sendNotification(rpc.DidOpenTextDocumentNotification.type,
      { textDocument: { uri, languageId: 'morwen', version: 1, text } });
    const found = await server.until(uri, (d) => d.length > 0);
    assert.ok(found.some((e) => e.code === 12), JSON.stringify(found));
    const tokens = await server.connection.sendRequest(rpc.SemanticTokensRequest.type, { textDocument: { uri } });
    let line = 0, start = 0, end = 0;
    for (let i = 0; i < tokens.data.length; i += 5) {
      const [dl, ds, length] = tokens.data.slice(i, i + 3);
      line += dl;
      start = dl ? ds : start + ds;
      assert.ok(dl > 0 || i === 0 || start >= end, `overlap at line ${line}`);
      end = start + length;
    }
    const status = fs.readFileSync(`/proc/${server.child.pid}/status`, 'utf8');
    assert.ok(Number(/VmHWM:\s+(\d+)/.exec(status)[1]) < 200 * 1024);
    server.child.kill();
  });
});

// A root that names no folder, and include folders given after the start.
test('settings and a root that is no folder', async (t) => {
  const folder = path.join(work, 'rootless');
  const library = path.join(work, 'library');
  fs.mkdirSync(folder, { recursive: true });
  fs.mkdirSync(library, { recursive: true });
  fs.writeFileSync(path.join(library, 'lib.inc'), 'LIMIT: = 9\n');
  const text = '        PC = 0\n#include lib.inc\n        ADDI R1 R0 LIMIT\n';
  const uri = 'file://' + path.join(folder, 'prog.s');
  const server = startServer();
  await server.connection.sendRequest(rpc.InitializeRequest.type,
    { processId: process.pid, rootUri: 'file://' + path.join(work, 'no', 'such', 'folder'), capabilities: {},
      workspaceFolders: null });
  server.connection.sendNotification(rpc.InitializedNotification.type, {});
  server.connection.sendNotification(rpc.DidOpenTextDocumentNotification.type,
    { textDocument: { uri, languageId: 'morwen', version: 1, text } });
  await t.test('an include not found yet is an error of its line', async () => {
    const found = await server.until(uri, (d) => d.length > 0);
    assert.strictEqual(found[0].code, 6);
    const none = await server.connection.sendRequest(rpc.DefinitionRequest.type, td(uri, { line: 2, character: 20 }));
    assert.deepStrictEqual(none, []);
  });
  await t.test('includeFolders changed: the include is found, and the answers know it', async () => {
    server.connection.sendNotification(rpc.DidChangeConfigurationNotification.type,
      { settings: { morwen: { includeFolders: [library] } } });
    await server.until(uri, (d) => d.length === 0);
    const found = await server.connection.sendRequest(rpc.DefinitionRequest.type, td(uri, { line: 2, character: 20 }));
    assert.strictEqual(found.length, 1);
    assert.strictEqual(found[0].uri, 'file://' + path.join(library, 'lib.inc'));
  });
  await t.test('beside the document, with the root no folder', async () => {
    fs.writeFileSync(path.join(folder, 'near.inc'), 'NEAR: = 1\n');
    const other = 'file://' + path.join(folder, 'other.s');
    server.connection.sendNotification(rpc.DidOpenTextDocumentNotification.type,
      { textDocument: { uri: other, languageId: 'morwen', version: 1,
        text: '        PC = 0\n#include near.inc\n        ADDI R1 R0 NEAR\n' } });
    await server.until(other, (d) => d.length === 0);
    server.child.kill();
  });
});

test('bad input on the wire', async (t) => {
  await t.test('a header of 2 GB, then a request that is answered', async () => {
    const server = startServer();
    await initialize(server);
    // Raw bytes on the server's input, behind the protocol library's back.
    const chunk = Buffer.alloc(1 << 20, 'x');
    const write = (bytes) => new Promise((resolve) => {
      if (server.child.stdin.write(bytes)) resolve(); else server.child.stdin.once('drain', resolve);
    });
    await write('X-Filler: ');
    for (let i = 0; i < 2048; ++i) await write(chunk);
    await write('\r\n\r\n');
    const body = Buffer.from('{not json');
    await write(`Content-Length: ${body.length}\r\n\r\n`);
    await write(body);
    await write('Content-Type: none\r\n\r\n');
    const hover = await server.connection.sendRequest(rpc.HoverRequest.type, td(sumUri, { line: 0, character: 0 }));
    assert.strictEqual(hover, null);
    const status = fs.readFileSync(`/proc/${server.child.pid}/status`, 'utf8');
    const peak = Number(/VmHWM:\s+(\d+)/.exec(status)[1]);
    assert.ok(peak < 200 * 1024, `peak memory ${peak} kB`);
    server.child.kill();
  });

  await t.test('a document of 50 MB is assembled and answered', async () => {
    const server = startServer();
    await initialize(server);
    const filler = '* a comment line that fills the document with text to read\n';
    let text = '        PC = 0\nstart:  NOP\n' + filler.repeat(Math.ceil(50e6 / filler.length)) + '        FOO\n';
    open(server, 'big.s', text);
    const found = await server.until(uriOf('big.s'), (d) => d.length > 0);
    assert.strictEqual(found[0].code, 1);
    assert.strictEqual(found[0].range.start.line, text.split('\n').length - 2);
    const hover = await server.connection.sendRequest(rpc.HoverRequest.type, td(uriOf('big.s'), { line: 1, character: 9 }));
    assert.ok(hover === null || hover.contents);
    server.child.kill();
  });
});
