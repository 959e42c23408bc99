// Drives tirrel-dap over stdio with the test client of VS Code's debug
// adapters, as an editor would; usage:
//   node client_test.js NODE_MODULES ADAPTER TIRREL MORWEN WORK_FOLDER SOURCE_ROOT [TRANSCRIPT]
// With TRANSCRIPT, the messages the client sent are written there (the
// seeds of the fuzzing target).
'use strict';
const path = require('path');
const fs = require('fs');
const { spawn, spawnSync } = require('child_process');
const test = require('node:test');
const assert = require('node:assert');
const [modules, adapterBin, tirrelBin, morwenBin, work, sourceRoot, transcript] =
  process.argv.slice(2).map((arg) => path.resolve(arg));
const { DebugClient } = require(path.join(modules, '@vscode/debugadapter-testsupport'));

const examples = path.join(work, 'examples');
fs.mkdirSync(examples, { recursive: true });
for (const name of ['sum.s', 'table.inc', 'macros.inc', 'mul.s', 'sort.s'])
  fs.copyFileSync(path.join(sourceRoot, 'examples', name), path.join(examples, name));

// Assembles a source of the work folder into NAME.cod and NAME.lab.
function assemble(name, text) {
  const source = path.join(examples, name + '.s');
  if (text !== undefined) fs.writeFileSync(source, text);
  const run = spawnSync(morwenBin, ['-l', name + '.lab', name + '.s', name + '.cod'], { cwd: examples });
  assert.strictEqual(run.status, 1, run.stderr.toString());
  return { program: path.join(examples, name + '.cod'), labels: path.join(examples, name + '.lab') };
}
const sum = assemble('sum');

const sent = [];
function client() {
  const dc = new DebugClient(adapterBin, '--stdio', 'tirrel');
  dc.defaultTimeout = 20000;
  const send = dc.send.bind(dc);
  dc.send = (command, args) => {
    sent.push({ command, arguments: args });
    return send(command, args);
  };
  return dc;
}

async function launched(dc, args) {
  await dc.start();
  const initialized = dc.waitForEvent('initialized');
  const init = await dc.initializeRequest();
  const launch = await dc.launchRequest(args);
  await initialized;
  return { init, launch };
}

// Starts a request and waits for the stopped event that follows it.
async function stopAfter(dc, request) {
  const stopped = dc.waitForEvent('stopped');
  await request;
  return (await stopped).body;
}

async function registers(dc) {
  const response = await dc.variablesRequest({ variablesReference: 1 });
  return Object.fromEntries(response.body.variables.map((v) => [v.name, v]));
}

async function pc(dc) {
  const frames = await dc.stackTraceRequest({ threadId: 1 });
  return frames.body.stackFrames[0].instructionPointerReference;
}

test('a session on sum.cod: breakpoints, steps forward and back, values, data breakpoints', async () => {
  const dc = client();
  const output = dc.waitForEvent('output');
  const { init } = await launched(dc, { ...sum, stopOnEntry: true });
  assert.strictEqual(init.body.supportsStepBack, true);
  assert.match((await output).body.output, /^File <.*sum\.cod> read\. Baseaddress: \$00000000, Codesize: 18 longwords\n$/);

  const fb = await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'loop', condition: 'R2 = 3' }] });
  assert.deepStrictEqual(fb.body.breakpoints.map((b) => b.verified), [true]);
  const entry = await stopAfter(dc, dc.configurationDoneRequest());
  assert.strictEqual(entry.reason, 'entry');

  let stop = await stopAfter(dc, dc.continueRequest({ threadId: 1 }));
  assert.strictEqual(stop.reason, 'function breakpoint');
  let regs = await registers(dc);
  assert.strictEqual(regs.R03.value, '$0000000a');  // 3 + 7, two words added
  assert.strictEqual(regs.R02.value, '$00000003');
  assert.deepStrictEqual(regs.R02.presentationHint, { attributes: ['changed'] });
  assert.strictEqual(regs.R05.presentationHint, undefined);
  assert.strictEqual(regs['Executed'].value, '13');

  await stopAfter(dc, dc.stepInRequest({ threadId: 1 }));
  assert.strictEqual(await pc(dc), '0x00000004');
  regs = await registers(dc);
  assert.strictEqual(regs.R04.value, '$0000000b');
  assert.strictEqual(regs.R04.presentationHint.attributes[0], 'changed');
  await stopAfter(dc, dc.stepBackRequest({ threadId: 1 }));
  assert.strictEqual(await pc(dc), '0x00000003');
  regs = await registers(dc);
  assert.strictEqual(regs.R04.value, '$00000007');
  assert.strictEqual(regs['Executed'].value, '13');

  const label = await dc.evaluateRequest({ expression: 'table+2', context: 'hover' });
  assert.strictEqual(label.body.result, '$0000000b');
  assert.strictEqual(label.body.memoryReference, '0x00800002');
  const decimal = await dc.evaluateRequest({ expression: 'R3', context: 'watch', format: { hex: false } });
  assert.strictEqual(decimal.body.result, '10');

  const set = await dc.setVariableRequest({ variablesReference: 1, name: 'R03', value: '100' });
  assert.strictEqual(set.body.value, '$00000064');
  await assert.rejects(dc.setVariableRequest({ variablesReference: 1, name: 'R00', value: '1' }), /cannot be set/);

  const info = await dc.customRequest('dataBreakpointInfo', { name: 'result', variablesReference: 2 });
  assert.strictEqual(info.body.dataId, '0x00000022');
  await dc.customRequest('setDataBreakpoints', { breakpoints: [{ dataId: info.body.dataId }] });
  await dc.setFunctionBreakpointsRequest({ breakpoints: [] });
  stop = await stopAfter(dc, dc.continueRequest({ threadId: 1 }));
  assert.strictEqual(stop.reason, 'data breakpoint');
  // 100 + 11 + 13 + 6 = 130, over the reserved word's 0
  assert.strictEqual(stop.description, 'M[$00000022] written: $00000000 -> $00000082');
  assert.strictEqual(await pc(dc), '0x00000009');

  stop = await stopAfter(dc, dc.continueRequest({ threadId: 1 }));
  assert.strictEqual(stop.reason, 'step');
  assert.strictEqual(stop.description, 'the program reached its final loop');
  assert.strictEqual(await pc(dc), '0x00000009');

  stop = await stopAfter(dc, dc.customRequest('reverseContinue', { threadId: 1 }));
  assert.strictEqual(stop.reason, 'data breakpoint');
  assert.strictEqual((await registers(dc))['Executed'].value, '29');
  await dc.customRequest('setDataBreakpoints', { breakpoints: [] });
  stop = await stopAfter(dc, dc.customRequest('reverseContinue', { threadId: 1 }));
  assert.strictEqual(stop.reason, 'entry');
  assert.strictEqual((await registers(dc))['Executed'].value, '0');

  const memory = await dc.customRequest('readMemory', { memoryReference: 'table', count: 8 });
  assert.strictEqual(Buffer.from(memory.body.data, 'base64').toString('hex'), '0000000300000007');
  await dc.customRequest('writeMemory', { memoryReference: '0x00800001', data: Buffer.from('00000009', 'hex').toString('base64') });
  assert.strictEqual((await dc.evaluateRequest({ expression: '$00800001' })).body.result, '$00000009');

  const code = await dc.customRequest('disassemble', { memoryReference: '0x0', instructionCount: 2 });
  assert.deepStrictEqual(code.body.instructions.map((i) => i.instruction), ['lw     R1,R0,$20', 'lw     R2,R0,$21']);
  assert.strictEqual(code.body.instructions[0].symbol, 'start');
  await dc.disconnectRequest({});
  dc.stopAdapter();
});

// The 1-based number of the first line of a file of the examples that holds `text`.
function lineOf(name, text) {
  const lines = fs.readFileSync(path.join(examples, name), 'utf8').split('\n');
  const index = lines.findIndex((line) => line.includes(text));
  assert.ok(index >= 0, text);
  return index + 1;
}

test('a source assembled in the adapter: breakpoints on its lines and in its includes, steps, the final loop', async () => {
  const source = path.join(examples, 'sum.s');
  const include = path.join(examples, 'table.inc');
  const dc = client();
  await launched(dc, { program: source });
  // A comment line moves to the next line with a word; the include's data
  // lines are part of the program; another file is not.
  const loop = lineOf('sum.s', 'loop:   LW');
  const start = lineOf('sum.s', 'start:');
  let set = await dc.setBreakpointsRequest({ source: { path: source }, breakpoints: [{ line: start - 3 }, { line: loop }] });
  assert.deepStrictEqual(set.body.breakpoints.map((b) => [b.verified, b.line]), [[true, start], [true, loop]]);
  set = await dc.setBreakpointsRequest({ source: { path: include }, breakpoints: [{ line: lineOf('table.inc', 'DC 7') }, { line: 99 }] });
  assert.deepStrictEqual(set.body.breakpoints.map((b) => b.verified), [true, false]);
  const other = await dc.setBreakpointsRequest({ source: { path: path.join(work, 'elsewhere.s') }, breakpoints: [{ line: 1 }] });
  assert.strictEqual(other.body.breakpoints[0].verified, false);
  assert.match(other.body.breakpoints[0].message, /elsewhere\.s" is not part of the program/);

  await Promise.all([dc.configurationDoneRequest(), dc.assertStoppedLocation('breakpoint', { path: source, line: start })]);
  await Promise.all([dc.continueRequest({ threadId: 1 }), dc.assertStoppedLocation('breakpoint', { path: source, line: loop })]);
  let frame;
  await dc.setBreakpointsRequest({ source: { path: source }, breakpoints: [{ line: loop + 1, condition: 'R2 = 2' }] });
  await stopAfter(dc, dc.continueRequest({ threadId: 1 }));
  frame = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0];
  assert.deepStrictEqual([frame.source.path, frame.line], [source, loop + 1]);
  assert.strictEqual((await registers(dc)).R03.value, '$00000015');  // 3 + 7 + 11
  await stopAfter(dc, dc.stepInRequest({ threadId: 1 }));
  assert.strictEqual((await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0].line, loop + 2);
  await stopAfter(dc, dc.stepBackRequest({ threadId: 1 }));
  assert.strictEqual((await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0].line, loop + 1);
  assert.strictEqual((await dc.evaluateRequest({ expression: 'table+4' })).body.result, '$00000006');
  await dc.setBreakpointsRequest({ source: { path: source }, breakpoints: [] });
  const stop = await stopAfter(dc, dc.continueRequest({ threadId: 1 }));
  assert.strictEqual(stop.description, 'the program reached its final loop');
  assert.strictEqual((await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0].line, lineOf('sum.s', 'halt:   BEQZ'));
  await dc.disconnectRequest({});
  dc.stopAdapter();
});

test('a macro call breaks at the first word of its expansion, a line of the include at its words', async () => {
  const source = path.join(examples, 'mul.s');
  const macros = path.join(examples, 'macros.inc');
  const dc = client();
  await launched(dc, { program: source });
  const call = lineOf('mul.s', 'start:  PRODUCT');
  const jalr = lineOf('macros.inc', 'JALR R30');
  const set = await dc.setBreakpointsRequest({ source: { path: source }, breakpoints: [{ line: call }] });
  assert.deepStrictEqual(set.body.breakpoints.map((b) => [b.verified, b.instructionReference]), [[true, '0x00000000']]);
  const inInclude = await dc.setBreakpointsRequest({ source: { path: macros }, breakpoints: [{ line: jalr, hitCondition: '2' }] });
  assert.strictEqual(inInclude.body.breakpoints[0].verified, true);
  await Promise.all([dc.configurationDoneRequest(), dc.assertStoppedLocation('breakpoint', { path: source, line: call })]);
  // The JALR of the second call: shown at the call's line in mul.s.
  await stopAfter(dc, dc.continueRequest({ threadId: 1 }));
  const frame = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0];
  assert.deepStrictEqual([frame.line, frame.name.slice(11)], [lineOf('mul.s', 'PRODUCT second1'), 'jalr   R30']);
  await dc.disconnectRequest({});
  dc.stopAdapter();
});

test('a source that does not assemble fails the launch with its file and line', async () => {
  fs.writeFileSync(path.join(examples, 'broken.s'), '        ADDI R1 R0 1\n        FROB R1\n');
  const dc = client();
  await dc.start();
  await dc.initializeRequest();
  await assert.rejects(dc.launchRequest({ program: path.join(examples, 'broken.s') }), /broken\.s:2: /);
  await dc.launchRequest({ program: path.join(examples, 'sum.s'), stopOnEntry: true });
  await dc.disconnectRequest({});
  dc.stopAdapter();
});

// The extension's debugger part under a stand-in for the vscode module:
// F5 on a source makes the configuration of its "Debug this source", which
// launches the adapter as VS Code would after substituting the variables.
test('the VS Code extension debugs the source in the editor with its own configuration', async () => {
  const Module = require('module');
  const registered = {};
  const vscode = {
    workspace: { getConfiguration: () => ({ get: (key, fallback) => fallback }) },
    window: { activeTextEditor: { document: { languageId: 'morwen' } } },
    debug: {
      registerDebugAdapterDescriptorFactory: (type, factory) => { registered.factory = [type, factory]; return {}; },
      registerDebugConfigurationProvider: (type, provider) => { registered.provider = [type, provider]; return {}; },
    },
    DebugAdapterExecutable: class { constructor(command, args) { Object.assign(this, { command, args }); } },
  };
  const resolve = Module._resolveFilename;
  Module._resolveFilename = function (request, ...rest) {
    return request === 'vscode' ? 'vscode' : resolve.call(this, request, ...rest);
  };
  require.cache.vscode = { id: 'vscode', filename: 'vscode', loaded: true, exports: vscode };
  try {
    require(path.join(sourceRoot, 'editors/vscode/debugger.js')).activate({ subscriptions: [] });
  } finally {
    Module._resolveFilename = resolve;
  }
  const manifest = JSON.parse(fs.readFileSync(path.join(sourceRoot, 'editors/vscode/package.json'), 'utf8'));
  const contributed = manifest.contributes.debuggers[0];
  assert.deepStrictEqual([registered.factory[0], registered.provider[0]], [contributed.type, contributed.type]);
  assert.deepStrictEqual(manifest.contributes.breakpoints, [{ language: 'morwen' }]);
  assert.strictEqual(registered.factory[1].createDebugAdapterDescriptor().command, 'tirrel-dap');
  const config = registered.provider[1].resolveDebugConfiguration(undefined, {});
  const { includeFolders, ...made } = config;
  assert.deepStrictEqual(made, contributed.initialConfigurations[0]);
  const source = path.join(examples, 'sum.s');
  const substituted = JSON.parse(JSON.stringify(config).replace(/\$\{file\}/g, source).replace(/\$\{fileDirname\}/g, examples));
  const dc = client();
  await launched(dc, substituted);
  const stop = await stopAfter(dc, dc.configurationDoneRequest());
  assert.strictEqual(stop.reason, 'entry');
  const frame = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0];
  assert.deepStrictEqual([frame.source.path, frame.line], [source, lineOf('sum.s', 'start:')]);
  await dc.disconnectRequest({});
  dc.stopAdapter();
});

test('a hit condition counts the hits; restart launches again with the breakpoints; terminate ends', async () => {
  const dc = client();
  await launched(dc, { ...sum, stopOnEntry: true });
  await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'loop', hitCondition: '=3' }] });
  await stopAfter(dc, dc.configurationDoneRequest());
  for (let round = 0; round < 2; ++round) {
    const stop = await stopAfter(dc, dc.continueRequest({ threadId: 1 }));
    assert.strictEqual(stop.reason, 'function breakpoint');
    assert.strictEqual((await registers(dc))['Executed'].value, '13');  // the third pass
    const entry = await stopAfter(dc, dc.customRequest('restart', {}));
    assert.strictEqual(entry.reason, 'entry');
    assert.strictEqual((await registers(dc))['Executed'].value, '0');
  }
  const terminated = dc.waitForEvent('terminated');
  await dc.terminateRequest({});
  await terminated;
  await dc.disconnectRequest({});
  dc.stopAdapter();
});

// Every text of the adapter's message table stands in its manual page:
// the parts between the values it takes, as groff renders the page.
test('every text of the message table stands in tirrel-dap(1)', () => {
  const groff = spawnSync('groff', ['-man', '-Tutf8', '-P-c', '-P-b', '-P-u', path.join(sourceRoot, 'man/tirrel-dap.1')]);
  if (groff.error) return;  // no groff: the manual page tests say so
  const page = groff.stdout.toString().replace(/[\u2010\u2212]/g, '-').replace(/[\u201c\u201d]/g, '"').replace(/\s+/g, ' ');
  const table = fs.readFileSync(path.join(sourceRoot, 'debugger/dap_texts.h'), 'utf8');
  const missing = [];
  for (const [, name, literals] of table.matchAll(/char (k\w+)\[\] =\s*((?:"(?:[^"\\]|\\.)*"\s*)+);/g)) {
    const text = [...literals.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1]).join('')
      .replace(/\\"/g, '"').replace(/\\n/g, ' ');
    for (const part of text.split(/%[0-9-]*l?[sdux]|%%/)) {
      if (part.trim() && !page.includes(part.replace(/\s+/g, ' ').trim())) missing.push(`${name}: ${part}`);
    }
  }
  assert.deepStrictEqual(missing, []);
});

test('next steps over a call and stepOut returns from one', async () => {
  const program = assemble('calls', [
    '        ADDI R30 R0 sub',
    '        JALR R30',
    '        ADDI R5 R0 5',
    'halt:   BEQZ R0 halt',
    'sub:    ADDI R6 R0 6',
    '        ADDI R7 R0 7',
    '        JR   R31',
    ''].join('\n'));
  const dc = client();
  await launched(dc, { ...program, stopOnEntry: true });
  await stopAfter(dc, dc.configurationDoneRequest());
  await stopAfter(dc, dc.stepInRequest({ threadId: 1 }));
  await stopAfter(dc, dc.nextRequest({ threadId: 1 }));
  assert.strictEqual(await pc(dc), '0x00000002');
  assert.strictEqual((await registers(dc)).R07.value, '$00000007');
  // Back into the call that next stepped over: it is open again.
  await stopAfter(dc, dc.stepBackRequest({ threadId: 1 }));
  await stopAfter(dc, dc.stepBackRequest({ threadId: 1 }));
  assert.strictEqual(await pc(dc), '0x00000005');
  await stopAfter(dc, dc.stepOutRequest({ threadId: 1 }));
  assert.strictEqual(await pc(dc), '0x00000002');
  // With no call open, stepOut is one step.
  await stopAfter(dc, dc.stepOutRequest({ threadId: 1 }));
  assert.strictEqual(await pc(dc), '0x00000003');
  await dc.disconnectRequest({});
  dc.stopAdapter();
});

test('a pause stops a runaway loop within 100 ms', async () => {
  const program = assemble('runaway', 'loop:   ADDI R1 R1 1\n        BEQZ R0 loop\n');
  const dc = client();
  await launched(dc, program);
  await dc.configurationDoneRequest();
  let best = Infinity;
  for (let attempt = 0; attempt < 3; ++attempt) {
    await new Promise((resolve) => setTimeout(resolve, 200));
    const stopped = dc.waitForEvent('stopped');
    const start = process.hrtime.bigint();
    await dc.pauseRequest({ threadId: 1 });
    const body = (await stopped).body;
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6);
    assert.strictEqual(body.reason, 'pause');
    await dc.continueRequest({ threadId: 1 });
  }
  assert.ok(best < 100, `the pause took ${best} ms`);
  // A data breakpoint makes runs go one step at a time: still in slices.
  const info = await dc.customRequest('dataBreakpointInfo', { name: '$00800000' });
  await dc.customRequest('setDataBreakpoints', { breakpoints: [{ dataId: info.body.dataId }] });
  await new Promise((resolve) => setTimeout(resolve, 300));
  const stopped = dc.waitForEvent('stopped');
  const start = process.hrtime.bigint();
  await dc.pauseRequest({ threadId: 1 });
  assert.strictEqual((await stopped).body.reason, 'pause');
  const took = Number(process.hrtime.bigint() - start) / 1e6;
  assert.ok(took < 100, `the pause with a data breakpoint took ${took} ms`);
  await dc.disconnectRequest({});
  dc.stopAdapter();
});

test('requests before a launch, unknown requests and programs that cannot be loaded get error responses', async () => {
  const dc = client();
  await dc.start();
  await dc.initializeRequest();
  await assert.rejects(dc.stackTraceRequest({ threadId: 1 }), /no program is loaded/);
  await assert.rejects(dc.customRequest('frobnicate', {}), /unknown request "frobnicate"/);
  await assert.rejects(dc.launchRequest({}), /launch needs "program"/);
  await assert.rejects(dc.launchRequest({ program: path.join(work, 'missing.cod') }), /Cannot open file ".*missing\.cod"\./);
  fs.writeFileSync(path.join(examples, 'bad.cod'), '.CODE\n0x0\n0x1\n0x0\nnonsense\n');
  await assert.rejects(dc.launchRequest({ program: path.join(examples, 'bad.cod') }), /File <.*bad\.cod> not a CODE file\./);
  await assert.rejects(dc.launchRequest({ ...sum, labels: path.join(examples, 'sum.s') }), /not a label list/);
  const bp = await dc.setBreakpointsRequest({ source: { path: path.join(examples, 'sum.s') }, breakpoints: [{ line: 12 }] });
  assert.match(bp.body.breakpoints[0].message, /no program is loaded/);
  await assert.rejects(dc.evaluateRequest({ expression: 'R3' }), /no program is loaded/);
  // Set before the launch: resolved again by it, told by an event.
  const changed = dc.waitForEvent('breakpoint');
  await dc.launchRequest({ ...sum, stopOnEntry: true });
  const event = (await changed).body.breakpoint;
  assert.deepStrictEqual([event.id, event.verified, event.message], [bp.body.breakpoints[0].id, false, 'the program is a code file: it has no source lines']);
  await assert.rejects(dc.evaluateRequest({ expression: 'nowhere' }), /unknown name "nowhere"/);
  await assert.rejects(dc.evaluateRequest({ expression: '12g' }), /bad number "12g"/);
  const bad = await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'loop', condition: 'R3 ~ 4' }, { name: 'nolabel' }] });
  assert.deepStrictEqual(bad.body.breakpoints.map((b) => b.verified), [false, false]);
  assert.match(bad.body.breakpoints[0].message, /bad condition/);
  await dc.disconnectRequest({});
  dc.stopAdapter();
});

// Raw bytes that no client sends: the adapter reports them and answers
// the next request.
test('malformed and oversized messages never end the adapter', async () => {
  const child = spawn(adapterBin, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  let received = '';
  child.stdout.on('data', (data) => { received += data.toString('latin1'); });
  const frame = (body) => `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
  const inputs = [
    frame('{not json'),
    frame('[1,2,3]'),
    frame('{"type":"request","seq":1}'),
    'Content-Type: nothing\r\n\r\n',
    `Content-Length: ${64 * 1024 * 1024 + 1}\r\n\r\n` + 'x'.repeat(64 * 1024 * 1024 + 1),
    'X'.repeat(70 * 1024) + '\r\n\r\n',
    frame('{"type":"request","seq":2,"command":"launch","arguments":{"program":7}}'),
    frame('{"type":"request","seq":3,"command":"variables","arguments":[]}'),
    frame('{"type":"request","seq":4,"command":"threads"}'),
  ];
  for (const input of inputs) child.stdin.write(input);
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no answer: ' + received.slice(-500))), 20000);
    const check = () => (received.includes('"request_seq":4') ? (clearTimeout(timer), resolve()) : setTimeout(check, 20));
    check();
  });
  assert.match(received, /malformed message: JSON/);
  assert.match(received, /without Content-Length/);
  assert.match(received, /more than 64 MiB/);
  assert.match(received, /longer than 64 KiB/);
  assert.match(received, /"request_seq":2,"seq":\d+,"success":false/);
  // A length beyond the bound that the input never fills: the end of the
  // input still ends the adapter.
  child.stdin.end('Content-Length: 99999999999\r\n\r\nxyz');
  const status = await new Promise((resolve) => child.on('exit', resolve));
  assert.strictEqual(status, 0);
});

// The adapter's state after steps equals a batch run of as many steps.
function batchState(program, steps, dumps) {
  const args = ['--run', '--steps', String(steps), '--report', 'json', '--quiet'];
  for (const [address, count] of dumps) args.push('--dump', `${address}:${count}`);
  const run = spawnSync(tirrelBin, [...args, program], { cwd: work });
  return JSON.parse(run.stdout.toString());
}

async function adapterState(dc, dumps) {
  const regs = await registers(dc);
  const registersList = [];
  for (let r = 0; r < 32; ++r) registersList.push(parseInt(regs['R' + String(r).padStart(2, '0')].value.slice(1), 16));
  const memory = [];
  for (const [address, count] of dumps) {
    const read = await dc.customRequest('readMemory', { memoryReference: address, count: 4 * count });
    const bytes = Buffer.from(read.body.data, 'base64');
    const words = [];
    for (let k = 0; k < count; ++k) words.push(bytes.readUInt32BE(4 * k));
    memory.push(words);
  }
  return {
    pc: parseInt(regs.PC.value.slice(1), 16),
    executed: Number(regs['Executed'].value),
    bus: Number(regs['Bus XSes'].value),
    registers: registersList,
    memory,
  };
}

function expectedOf(report) {
  return {
    pc: report.pc,
    executed: report.executed,
    bus: report.bus_accesses,
    registers: report.registers,
    memory: (report.memory || []).map((range) => range.words),
  };
}

// Seeded programs: arithmetic, loads and stores into a small RAM table,
// counted loops and calls, ending in a final loop.
function generated(seed) {
  let state = seed;
  const random = (n) => { state = (state * 1103515245 + 12345) % 2147483648; return state % n; };
  const reg = () => 'R' + (1 + random(9));
  const lines = ['        ADDI R20 R0 0x800', '        SLLI R20 R20', '        SLLI R20 R20', '        SLLI R20 R20',
                 '        SLLI R20 R20', '        SLLI R20 R20', '        SLLI R20 R20', '        SLLI R20 R20',
                 '        SLLI R20 R20', '        SLLI R20 R20', '        SLLI R20 R20', '        SLLI R20 R20'];
  lines.push(`        ADDI R21 R0 ${200 + random(3000)}`);
  // Later seeds run for millions of steps, past several snapshots.
  if (seed > 2) lines.push('        SLLI R21 R21', '        SLLI R21 R21', '        SLLI R21 R21', '        SLLI R21 R21', '        SLLI R21 R21', '        SLLI R21 R21');
  lines.push('outer:');
  for (let k = 0; k < 12; ++k) {
    switch (random(7)) {
      case 0: lines.push(`        ADDI ${reg()} ${reg()} ${random(200) - 100}`); break;
      case 1: lines.push(`        ADD  ${reg()} ${reg()} ${reg()}`); break;
      case 2: lines.push(`        SUB  ${reg()} ${reg()} ${reg()}`); break;
      case 3: lines.push(`        SW   ${reg()} R20 ${random(16)}`); break;
      case 4: lines.push(`        LW   ${reg()} R20 ${random(16)}`); break;
      case 5: lines.push(`        XOR  ${reg()} ${reg()} ${reg()}`); break;
      default: lines.push('        ADDI R30 R0 sub', '        JALR R30'); break;
    }
  }
  lines.push('        ADDI R21 R21 -1', '        BNEZ R21 outer', 'halt:   BEQZ R0 halt',
             'sub:    ADDI R11 R11 3', '        SW   R11 R20 17', '        JR   R31', '');
  return lines.join('\n');
}

test('differential: steps through the adapter equal tirrel --run --steps, also after stepping back and forth', async () => {
  const dumps = [['0x00800000', 24], ['0x00000000', 40]];
  const programs = [sum.program, assemble('mul').program, assemble('sort').program];
  for (let seed = 1; seed <= 4; ++seed) programs.push(assemble('generated' + seed, generated(seed)).program);
  for (const program of programs) {
    const dc = client();
    await launched(dc, { program, stopOnEntry: true });
    await stopAfter(dc, dc.configurationDoneRequest());
    const check = async (steps, what) => {
      const want = expectedOf(batchState(program, steps, dumps));
      assert.deepStrictEqual(await adapterState(dc, dumps), want, `${path.basename(program)}: ${what} (${steps} steps)`);
    };
    for (let k = 1; k <= 25; ++k) await stopAfter(dc, dc.stepInRequest({ threadId: 1 }));
    await check(25, 'after stepping in');
    for (let k = 0; k < 10; ++k) await stopAfter(dc, dc.stepBackRequest({ threadId: 1 }));
    await check(15, 'after stepping back');
    for (let k = 0; k < 10; ++k) await stopAfter(dc, dc.stepInRequest({ threadId: 1 }));
    await check(25, 'after stepping forward again');
    // A whole run, then back into it: replays from the snapshots.
    await stopAfter(dc, dc.continueRequest({ threadId: 1 }));
    const total = Number((await registers(dc))['Executed'].value);
    await check(total, 'at the final loop');
    for (let k = 0; k < 3; ++k) await stopAfter(dc, dc.stepBackRequest({ threadId: 1 }));
    await check(total - 3, 'stepped back from the final loop');
    await dc.customRequest('setInstructionBreakpoints', { breakpoints: [{ instructionReference: '0x0', hitCondition: '1' }] });
    await stopAfter(dc, dc.customRequest('reverseContinue', { threadId: 1 }));
    await check(0, 'reverse-continued to the start');
    await dc.disconnectRequest({});
    dc.stopAdapter();
  }
});

test.after(() => {
  if (!transcript) return;
  const lines = sent.map((message, k) => {
    const body = JSON.stringify({ seq: k + 1, type: 'request', ...message });
    return `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
  });
  fs.writeFileSync(transcript, lines.join(''));
});
