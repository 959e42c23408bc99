// The WebAssembly programs against the native ones: the same command lines
// on the same files, under node, must give the same exit status, the same
// bytes on standard output and standard error, and the same files.
//
//   node compare_native.mjs NATIVE-BUILD WEB-BUILD
//
// Cases: every example source with the options the page uses, every golden
// case with its own arguments, a few option slips, and batch runs of the
// simulator on the code files they make and on the benchmark programs.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const [nativeBuild, webBuild] = process.argv.slice(2).map((p) => path.resolve(p));
if (!nativeBuild || !webBuild) {
  console.error('usage: node compare_native.mjs NATIVE-BUILD WEB-BUILD');
  process.exit(2);
}

// Every instance under node adds its own process listeners.
process.setMaxListeners(0);
const require = createRequire(import.meta.url);
const { runProgram } = require(path.join(root, 'web/src/program_run.js'));
const programs = {};
for (const name of ['morwen', 'tirrel']) {
  programs[name] = {
    factory: require(path.join(webBuild, `${name}.js`)),
    wasmModule: new WebAssembly.Module(fs.readFileSync(path.join(webBuild, `${name}.wasm`))),
  };
}

function readFolder(folder) {
  const files = {};
  for (const name of fs.readdirSync(folder)) {
    const file = path.join(folder, name);
    if (fs.statSync(file).isFile()) files[name] = new Uint8Array(fs.readFileSync(file));
  }
  return files;
}

function runNative(program, args, files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dlx-compare-'));
  try {
    for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
    const run = spawnSync(path.join(nativeBuild, program), args, { cwd: folder, input: '' , maxBuffer: 1 << 28 });
    return { status: run.status, stdout: new Uint8Array(run.stdout), stderr: new Uint8Array(run.stderr), files: readFolder(folder) };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

async function runWeb(program, args, files) {
  const { factory, wasmModule } = programs[program];
  return runProgram(factory, args, { name: program, wasmModule, files });
}

function same(a, b) {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

function differences(native, web) {
  const found = [];
  if (native.status !== web.status) found.push(`status ${native.status} native, ${web.status} web`);
  for (const stream of ['stdout', 'stderr']) {
    if (!same(native[stream], web[stream])) {
      found.push(`${stream} differs:\n--- native\n${Buffer.from(native[stream]).toString().slice(0, 600)}\n--- web\n${Buffer.from(web[stream]).toString().slice(0, 600)}`);
    }
  }
  const names = new Set([...Object.keys(native.files), ...Object.keys(web.files)]);
  for (const name of names) {
    if (!native.files[name]) found.push(`${name} only written by web`);
    else if (!web.files[name]) found.push(`${name} only written by native`);
    else if (!same(native.files[name], web.files[name])) found.push(`${name} differs`);
  }
  return found;
}

let passed = 0;
let failed = 0;
const made = {}; // code files of the examples, for the batch runs

async function check(label, program, args, files) {
  const native = runNative(program, args, files);
  const web = await runWeb(program, args, files);
  const found = differences(native, web);
  if (found.length) {
    failed++;
    console.log(`FAIL ${label}: ${program} ${args.join(' ')}\n  ${found.join('\n  ')}`);
  } else {
    passed++;
  }
  return native;
}

// --- The assembler ------------------------------------------------------------

const examples = {};
for (const [name, bytes] of Object.entries(readFolder(path.join(root, 'examples')))) {
  if (/\.(s|inc)$/.test(name)) examples[name] = bytes;
}
for (const name of Object.keys(examples).filter((n) => n.endsWith('.s'))) {
  const base = name.slice(0, -2);
  const args = ['-e', '-w', '-d', `${base}.dmp`, '-l', `${base}.lbl`, name, `${base}.cod`];
  const native = await check(`example ${name}`, 'morwen', args, examples);
  made[base] = native.files;
  await check(`example ${name} -v`, 'morwen', ['-v', name, `${base}.cod`], examples);
}

function goldenCases(folder) {
  const cases = [];
  for (const name of fs.readdirSync(folder).sort()) {
    const dir = path.join(folder, name);
    if (!fs.existsSync(path.join(dir, 'input'))) continue;
    const input = readFolder(path.join(dir, 'input'));
    const variants = fs.existsSync(path.join(dir, 'args')) ? [dir]
      : fs.readdirSync(dir).map((v) => path.join(dir, v)).filter((v) => fs.existsSync(path.join(v, 'args')));
    for (const variant of variants) {
      const args = fs.readFileSync(path.join(variant, 'args'), 'utf8').split('\n').filter((a) => a !== '');
      cases.push({ label: `golden ${path.relative(folder, variant)}`, args, input });
    }
  }
  return cases;
}
for (const { label, args, input } of goldenCases(path.join(root, 'tests/golden'))) {
  await check(label, 'morwen', args, input);
  await check(`${label} -e -w`, 'morwen', ['-e', '-w', ...args], input);
}

const slips = [[], ['-h'], ['-x', 'sum.s', 'sum.cod'], ['missing.s', 'out.cod'], ['sum.s'], ['sum.s', 'sum.s']];
for (const args of slips) await check('slip', 'morwen', args, examples);

const bench = {};
for (const [name, bytes] of Object.entries(readFolder(path.join(root, 'bench')))) {
  if (name.endsWith('.s')) bench[name] = bytes;
}
for (const name of Object.keys(bench)) await check(`bench ${name}`, 'morwen', [name, 'out.cod'], bench);

// --- The simulator's batch mode ------------------------------------------------

const sum = made.sum;
const batchRuns = [
  ['--run', 'sum.cod'],
  ['--run', '--report', 'json', 'sum.cod'],
  ['--run', '--labels', 'sum.lbl', '--expect', 'R3=40', '--expect', 'result=$28', '--dump', 'table:5', 'sum.cod'],
  ['--run', '--labels', 'sum.lbl', '--report=json', '--until', 'halt', '--dump', '$800000:5', 'sum.cod'],
  ['--run', '--steps', '7', '--trace', '-', 'sum.cod'],
  ['--run', '--trace', 'steps.txt', 'sum.cod'],
  ['--run', '--expect', 'R3=41', '--report', 'json', 'sum.cod'],
  ['--run', '--bogus', 'sum.cod'],
  ['--run', '--steps', 'ten', 'sum.cod'],
  ['--run', 'missing.cod'],
  ['--run', '--labels', 'sum.s', 'sum.cod'],
];
for (const args of batchRuns) await check('batch', 'tirrel', args, sum);
for (const base of Object.keys(made)) {
  if (made[base][`${base}.cod`]) await check(`batch ${base}`, 'tirrel', ['--run', '--report', 'json', `${base}.cod`], made[base]);
}
const benchCodes = {};
for (const [name, bytes] of Object.entries(readFolder(path.join(root, 'bench')))) {
  if (name.endsWith('.cod')) benchCodes[name] = bytes;
}
for (const name of Object.keys(benchCodes)) {
  await check(`batch ${name}`, 'tirrel', ['--run', '--steps', '3000000', '--report', 'json', '--dump', '$800000:16', name], benchCodes);
}
await check('usage', 'tirrel', ['-h'], {});

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
