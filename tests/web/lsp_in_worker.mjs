// The language server built for the page answers as the native one does:
// the worker's module is fed the messages an editor sends, and what it
// publishes for a source with a slip is what `morwen -e -w` reports; hover
// and definition answer from the same program.
//
//   node tests/web/lsp_in_worker.mjs NATIVE-BUILD WEB-BUILD
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

const [native, web] = process.argv.slice(2).map((dir) => path.resolve(dir));
const require = createRequire(import.meta.url);
const createMorwenLsp = require(path.join(web, 'morwen-lsp.js'));

let passed = 0;
let failed = 0;
function check(what, ok, detail) {
  if (ok) {
    ++passed;
    console.log(`ok   ${what}`);
  } else {
    ++failed;
    console.log(`FAIL ${what}${detail ? `\n     ${detail}` : ''}`);
  }
}

// One server, driven as the worker drives it: each message through the
// heap, then the due work until none is left.
async function startServer() {
  const received = [];
  // Under node the module is handed its WebAssembly, which it would fetch in a page.
  const wasmBinary = fs.readFileSync(path.join(web, 'morwen-lsp.wasm'));
  const server = await createMorwenLsp({ wasmBinary, onMessage: (text) => received.push(JSON.parse(text)) });
  const send = (message) => {
    const text = JSON.stringify(Object.assign({ jsonrpc: '2.0' }, message));
    const size = server.lengthBytesUTF8(text) + 1;
    const bytes = server._malloc(size);
    server.stringToUTF8(text, bytes, size);
    server._lsp_receive(bytes);
    server._free(bytes);
  };
  const settle = async () => {
    for (let rounds = 0; rounds < 200; ++rounds) {
      const due = server._lsp_work();
      if (due < 0) return;
      await new Promise((done) => setTimeout(done, Math.min(due, 50)));
    }
  };
  return { server, send, settle, received };
}

const kFolder = '/work';
const kMain = `file://${kFolder}/prog.s`;
const kSource = ' PC = 0\nstart: ADDI R1 R0 2\n ADDD R3 R1 R1\nhalt: BEQZ R0 start\n';

function nativeLocated() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lsp-worker-'));
  fs.writeFileSync(path.join(dir, 'prog.s'), kSource);
  const run = spawnSync(path.join(native, 'morwen'), ['-e', '-w', 'prog.s', 'prog.cod'], { cwd: dir, encoding: 'utf8' });
  fs.rmSync(dir, { recursive: true, force: true });
  return run.stderr.split('\n').filter((line) => line.startsWith('prog.s:'));
}

const { send, settle, received } = await startServer();
send({ id: 1, method: 'initialize', params: { processId: null, rootUri: `file://${kFolder}`, capabilities: {} } });
send({ method: 'initialized', params: {} });
send({ method: 'textDocument/didOpen', params: { textDocument: { uri: kMain, languageId: 'morwen', version: 1, text: kSource } } });
await settle();
send({ id: 2, method: 'textDocument/hover', params: { textDocument: { uri: kMain }, position: { line: 1, character: 8 } } });
send({ id: 3, method: 'textDocument/definition', params: { textDocument: { uri: kMain }, position: { line: 3, character: 17 } } });
await settle();

const answer = (id) => received.find((message) => message.id === id);
check('initialize is answered with the server\'s capabilities', answer(1)?.result?.capabilities?.hoverProvider !== undefined,
      JSON.stringify(answer(1)));
const published = received.filter((message) => message.method === 'textDocument/publishDiagnostics' && message.params.uri === kMain);
const diagnostics = published.length ? published[published.length - 1].params.diagnostics : [];
const expected = nativeLocated();
const error = diagnostics.find((diagnostic) => diagnostic.severity === 1);
check('the slip is published at its line', error?.range?.start?.line === 2, JSON.stringify(diagnostics));
check('with the text morwen -e -w prints', expected.some((line) => error && line.endsWith(error.message)),
      `${JSON.stringify(error?.message)} not in ${JSON.stringify(expected)}`);
check('hover names the instruction', JSON.stringify(answer(2)?.result ?? '').includes('ADDI'), JSON.stringify(answer(2)));
const target = answer(3)?.result;
const location = Array.isArray(target) ? target[0] : target;
check('definition finds the label', location?.range?.start?.line === 1, JSON.stringify(answer(3)));

console.log(`lsp in a worker: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
