// The page's reader of located lines (web/src/messages.js) and the
// language server's (lsp/assembly.cpp, through the located_reader program
// of the native build) make the same messages of the same `morwen -e -w`
// output: the file, the line, the kind, the number and the text of each.
//
//   node tests/web/located_readers.mjs NATIVE-BUILD WEB-BUILD
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const [native, web] = process.argv.slice(2).map((dir) => path.resolve(dir));

// Sources whose assembly writes every form of located line: an error with
// its line, one in an included file, notes of macro calls and of commas,
// warnings, a message named by its file alone.
const kCases = [
  { 'prog.s': ' PC = 0\n NOP\n FOO R1\n' },
  { 'prog.s': ' PC = 0\n#include part.s\n', 'part.s': ' NOP\n ADD R1 R2 R40\n' },
  { 'prog.s': ' PC = 0\n#include lib.s\n NOP\n SET R1\n', 'lib.s': '* library\nMA SET (1)\n ADDI $1 R0 unknown\nME\n' },
  { 'prog.s': ' PC = 0\n NOP\n SUB R1,R2,R3\n' },
  { 'prog.s': ' PC = 0\n ADDI R1 R0 70000\n ADDI R2 R0 40000\n BEQZ R0 0x12345\n' },
  { 'prog.s': ' PC = 0\nMA OPEN (0)\n NOP\n' },
  { 'prog.s': ' PC = 0\n#include missing.s\n' },
];
// A message with no line of its own, which only an internal error writes
// (tests/assembler/located_test.cpp), joins the output of the first case.
const kFileAlone = "main.s: error 102: INTERNAL ERROR!!   Unknown block type 'Odd'.\n";

// The page's reader, with the tables the browser build made for it.
async function pageReader() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'located-page-'));
  for (const name of ['messages.js', 'texts.js']) fs.copyFileSync(path.join(root, 'web/src', name), path.join(dir, name));
  fs.copyFileSync(path.join(web, 'page_tables.js'), path.join(dir, 'page_tables.js'));
  fs.writeFileSync(path.join(dir, 'package.json'), '{"type": "module"}\n');
  const module = await import(path.join(dir, 'messages.js'));
  return { parseLocated: module.parseLocated, dir };
}

function locatedOutput(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'located-run-'));
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text);
  const run = spawnSync(path.join(native, 'morwen'), ['-e', '-w', 'prog.s', 'prog.cod'], { cwd: dir, encoding: 'latin1' });
  fs.rmSync(dir, { recursive: true, force: true });
  return run.stderr;
}

const inOrder = ({ file, line, kind, number, text }) => ({ file, line, kind, number, text });

function serverReader(stderr) {
  const run = spawnSync(path.join(native, 'located_reader'), [], { input: stderr, encoding: 'latin1' });
  if (run.status !== 0) throw new Error(`located_reader ended with ${run.status}: ${run.stderr}`);
  return run.stdout.split('\n').filter((line) => line).map((line) => inOrder(JSON.parse(line)));
}

const { parseLocated, dir } = await pageReader();
let failed = 0;
const kinds = new Set();
let fileAlone = false;
for (const [n, files] of kCases.entries()) {
  const stderr = locatedOutput(files) + (n === 0 ? kFileAlone : '');
  const page = parseLocated(stderr).map(inOrder);
  const server = serverReader(stderr);
  for (const m of page) {
    kinds.add(m.kind);
    fileAlone = fileAlone || m.line === null;
  }
  if (JSON.stringify(page) !== JSON.stringify(server) || page.length === 0) {
    failed++;
    console.error(`FAIL: the readers differ on\n${stderr}page:   ${JSON.stringify(page)}\nserver: ${JSON.stringify(server)}`);
  }
}
fs.rmSync(dir, { recursive: true, force: true });
for (const kind of ['error', 'warning', 'note']) {
  if (!kinds.has(kind)) {
    failed++;
    console.error(`FAIL: no case wrote a located ${kind}`);
  }
}
if (!fileAlone) {
  failed++;
  console.error('FAIL: no case wrote a message named by its file alone');
}
console.log(`located readers: ${failed ? 0 : 1} passed, ${failed ? 1 : 0} failed`);
process.exit(failed ? 1 : 0);
