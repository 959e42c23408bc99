// dlx-grade built for the page grades as the native one does: the same
// tests file and submission folder give the same bytes and status in every
// report form, for a passing, a wrong, a runaway and a broken submission.
// In the page there is no process to fork, so the program grades the one
// submission itself.
//
//   node tests/web/grade_in_page.mjs NATIVE-BUILD WEB-BUILD
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const [native, web] = process.argv.slice(2).map((dir) => path.resolve(dir));
process.setMaxListeners(0);
const require = createRequire(import.meta.url);
const { runProgram } = require(path.join(root, 'web/src/program_run.js'));
const factory = require(path.join(web, 'dlx-grade.js'));
const wasmModule = new WebAssembly.Module(fs.readFileSync(path.join(web, 'dlx-grade.wasm')));
const fixtures = path.join(root, 'tests/fixtures/grader');

// The files of one run: the tests file, its lib folder and the submission,
// all in one folder, as the page keeps them.
function filesOf(submission) {
  const files = { 'sum.toml': fs.readFileSync(path.join(fixtures, 'sum.toml')) };
  for (const name of fs.readdirSync(path.join(fixtures, 'class', submission)))
    files[`${submission}/${name}`] = fs.readFileSync(path.join(fixtures, 'class', submission, name));
  for (const name of fs.readdirSync(path.join(fixtures, 'lib'))) files[`lib/${name}`] = fs.readFileSync(path.join(fixtures, 'lib', name));
  return files;
}

function runNative(args, files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'grade-page-'));
  try {
    for (const [name, bytes] of Object.entries(files)) {
      fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
      fs.writeFileSync(path.join(folder, name), bytes);
    }
    const run = spawnSync(path.join(native, 'dlx-grade'), args, { cwd: folder });
    return { status: run.status, stdout: run.stdout.toString(), stderr: run.stderr.toString() };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

async function runWeb(args, files) {
  const run = await runProgram(factory, args, { name: 'dlx-grade', wasmModule, files });
  const text = (bytes) => Buffer.from(bytes).toString();
  return { status: run.status, stdout: text(run.stdout), stderr: text(run.stderr) };
}

let passed = 0;
let failed = 0;
for (const submission of ['passing', 'wrong', 'runaway', 'broken']) {
  for (const report of ['text', 'json', 'tap']) {
    const args = ['--report', report, 'sum.toml', submission];
    const files = filesOf(submission);
    const want = runNative(args, files);
    const got = await runWeb(args, files);
    const same = want.status === got.status && want.stdout === got.stdout && want.stderr === got.stderr;
    if (same) ++passed;
    else ++failed;
    console.log(`${same ? 'ok  ' : 'FAIL'} ${submission}, --report ${report}` +
      (same ? '' : `\n--- native ${want.status}\n${want.stdout}${want.stderr}\n--- page ${got.status}\n${got.stdout}${got.stderr}`));
  }
}
console.log(`dlx-grade in the page: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
