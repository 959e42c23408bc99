// The debugger adapter built for the page answers as the native one does:
// the worker's module is fed the requests a client sends for a source in
// its files, stops at a source line, shows the registers, steps back, and
// reaches the same registers as `tirrel --run` after the same steps.
//
//   node tests/web/dap_in_worker.mjs NATIVE-BUILD WEB-BUILD
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const [native, web] = process.argv.slice(2).map((dir) => path.resolve(dir));
const require = createRequire(import.meta.url);
const createTirrelDap = require(path.join(web, 'tirrel-dap.js'));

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

// The adapter, driven as the worker drives it: requests through the heap,
// a run in slices until it stops.
const received = [];
const wasmBinary = fs.readFileSync(path.join(web, 'tirrel-dap.wasm'));
const adapter = await createTirrelDap({ wasmBinary, onMessage: (text) => received.push(JSON.parse(text)) });
let seq = 0;
function request(command, args = {}) {
  const text = JSON.stringify({ seq: ++seq, type: 'request', command, arguments: args });
  const size = adapter.lengthBytesUTF8(text) + 1;
  const bytes = adapter._malloc(size);
  adapter.stringToUTF8(text, bytes, size);
  adapter._dap_receive(bytes);
  adapter._free(bytes);
  for (let slices = 0; slices < 10000 && adapter._dap_run_slice() === 1; ++slices);
  return received.find((message) => message.type === 'response' && message.request_seq === seq);
}
const stops = () => received.filter((message) => message.type === 'event' && message.event === 'stopped');
async function registers() {
  const answer = request('variables', { variablesReference: 1 });
  return Object.fromEntries((answer?.body?.variables ?? []).map((v) => [v.name, v]));
}

const source = fs.readFileSync(path.join(root, 'examples/sum.s'), 'utf8');
adapter.FS.mkdirTree('/files');
adapter.FS.writeFile('/files/sum.s', source);
adapter.FS.writeFile('/files/table.inc', fs.readFileSync(path.join(root, 'examples/table.inc')));
const loopLine = source.split('\n').findIndex((line) => /^loop:/.test(line)) + 1;

check('initialize offers step back', request('initialize', { adapterID: 'tirrel' })?.body?.supportsStepBack === true);
const launch = request('launch', { program: '/files/sum.s', stopOnEntry: true });
check('a source in the files is assembled and launched', launch?.success === true, JSON.stringify(launch));
const set = request('setBreakpoints', { source: { path: '/files/sum.s' }, breakpoints: [{ line: loopLine }] });
check('a breakpoint on a source line is verified', set?.body?.breakpoints?.[0]?.verified === true, JSON.stringify(set));
request('configurationDone');
request('continue', { threadId: 1 });
const stop = stops().at(-1);
check('continue stops at the breakpoint', stop?.body?.reason === 'breakpoint', JSON.stringify(stop));
const frame = request('stackTrace', { threadId: 1 })?.body?.stackFrames?.[0];
check('the frame names the source line', frame?.line === loopLine && frame?.source?.path === '/files/sum.s', JSON.stringify(frame));
const before = await registers();
request('next', { threadId: 1 });
const after = await registers();
const executed = Number(after.Executed?.value);
request('stepBack', { threadId: 1 });
const back = await registers();
check('step back gives the registers before the step', back.Executed?.value === before.Executed?.value &&
      Object.keys(before).every((name) => before[name].value === back[name]?.value), JSON.stringify({ before, back }));

// The same steps in the native batch mode give the same registers.
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'dap-worker-'));
fs.copyFileSync(path.join(root, 'examples/sum.s'), path.join(dir, 'sum.s'));
fs.copyFileSync(path.join(root, 'examples/table.inc'), path.join(dir, 'table.inc'));
spawnSync(path.join(native, 'morwen'), ['sum.s', 'sum.cod'], { cwd: dir });
const run = spawnSync(path.join(native, 'tirrel'), ['--run', '--steps', String(executed), '--report', 'json', 'sum.cod'],
  { cwd: dir, encoding: 'utf8' });
fs.rmSync(dir, { recursive: true, force: true });
const report = JSON.parse(run.stdout || '{}');
const native_registers = report.registers ?? [];
const same = native_registers.length === 32 && native_registers.every((value, n) =>
  Number.parseInt(after[`R${String(n).padStart(2, '0')}`]?.value.slice(1), 16) === value >>> 0);
check(`after ${executed} steps the registers are what tirrel --run reports`, same,
      `${JSON.stringify(Object.values(after).map((v) => v.value))} against ${JSON.stringify(native_registers)}`);
request('disconnect');

console.log(`debugger in a worker: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
