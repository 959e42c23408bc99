// The page in a real browser: headless Chromium driven by puppeteer-core,
// reading what a person sees (the editor, the messages, the terminal's
// buffer). One table of cases, run in order on one page, as a user would.
//
//   node page_test.mjs PAGE-DIR NATIVE-BUILD
//
// The browser is the one on PATH (chromium), or DLX_CHROMIUM.
import fs from 'node:fs';
import os from 'node:os';
import crypto from 'node:crypto';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(path.join(root, 'web/package.json'));
const puppeteer = require('puppeteer-core');
const { serve } = await import(path.join(root, 'web/serve.mjs'));

const [pageDir, nativeBuild] = process.argv.slice(2).map((p) => path.resolve(p));
if (!pageDir || !nativeBuild) {
  console.error('usage: node page_test.mjs PAGE-DIR NATIVE-BUILD');
  process.exit(2);
}

function findChromium() {
  if (process.env.DLX_CHROMIUM) return process.env.DLX_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).stdout.trim();
    if (found) return found;
  }
  throw new Error('no chromium on PATH (set DLX_CHROMIUM)');
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dlx-chromium-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');

const server = await serve(pageDir);
const address = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args, userDataDir: profile });
const page = await browser.newPage();
await page.setViewport({ width: 1600, height: 900 });
const problems = [];
page.on('pageerror', (error) => problems.push(String(error)));
let dialogAnswer = null;
page.on('dialog', (dialog) => dialog.accept(dialogAnswer === null ? undefined : dialogAnswer));

const screenText = () => page.evaluate(() => window.dlxPage.screen.rows().join('\n'));
const waitForScreen = (needle) => page.waitForFunction((n) => window.dlxPage.screen.rows().join('\n').includes(n), { timeout: 20000 }, needle);
const editorText = () => page.evaluate(() => window.dlxPage.editor.text());
const cursorLine = () => page.evaluate(() => {
  const state = window.dlxPage.editor.view.state;
  return state.doc.lineAt(state.selection.main.head).number;
});
const waitSaved = () => page.waitForSelector('body[data-saved="yes"]');
const assembleNow = async () => {
  await page.evaluate(() => (document.getElementById('assemble-status').dataset.status = ''));
  await page.click('#assemble');
  await page.waitForFunction(() => document.getElementById('assemble-status').dataset.status !== '');
  return page.$eval('#assemble-status', (e) => ({ status: e.dataset.status, text: e.textContent }));
};
// The file list is drawn anew once the choice is stored.
const chooseMain = async (name) => {
  await page.select('#main-source', name);
  await page.waitForSelector(`button.file.main[data-name="${name}"]`);
};
// The list may be drawn anew between finding a button and clicking it.
const openFile = async (name) => {
  for (let attempt = 1; ; attempt++) {
    try {
      return await page.click(`button.file[data-name="${name}"]`);
    } catch (error) {
      if (attempt === 3 || !/detached/.test(error.message)) throw error;
    }
  }
};
const startSession = async () => {
  await page.click('#run');
  await waitForScreen('Press Return to continue');
  await page.click('#screen');
  await page.keyboard.press('Enter');
  await waitForScreen(' Command: ');
};

function expect(condition, what) {
  if (!condition) throw new Error(what);
}

// What the browser's storage holds, read from IndexedDB itself rather than
// from the page: each file's size and SHA-256, and the settings.
const storedState = () => page.evaluate(async () => {
  const done = (r) => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  const db = await done(indexedDB.open('dlx-toolchain'));
  const tx = db.transaction(['files', 'settings']);
  const files = await done(tx.objectStore('files').getAll());
  const keys = await done(tx.objectStore('settings').getAllKeys());
  const values = await done(tx.objectStore('settings').getAll());
  db.close();
  const state = { files: {}, settings: {} };
  for (const file of files) {
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', file.bytes));
    state.files[file.name] = `${file.bytes.length} ${[...digest].map((b) => b.toString(16).padStart(2, '0')).join('')}`;
  }
  keys.forEach((key, i) => (state.settings[key] = values[i]));
  return JSON.stringify(state);
});
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// The storage as it was plus one file with these bytes.
function withFile(before, name, bytes) {
  const state = JSON.parse(before);
  state.files[name] = `${bytes.length} ${sha256(bytes)}`;
  const files = {};
  for (const key of Object.keys(state.files).sort()) files[key] = state.files[key];
  return JSON.stringify({ files, settings: state.settings });
}

// Uploads `bytes` as the file `name` through the page's file input.
async function upload(name, bytes) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dlx-page-upload-'));
  const file = path.join(folder, name);
  fs.writeFileSync(file, bytes);
  const input = await page.$('#upload-input');
  await input.uploadFile(file);
  await page.waitForFunction((n) => document.getElementById('current-name').textContent === n, { timeout: 60000 }, name);
  await waitSaved();
  fs.rmSync(folder, { recursive: true, force: true });
}

// What the native assembler prints for `files` with `main` as the page runs
// it: {status, output}, standard output then standard error, decoded as the
// page decodes them.
function nativeAssembly(files, main) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dlx-page-native-'));
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
  const base = main.replace(/\.[^.]*$/, '');
  const run = spawnSync(path.join(nativeBuild, 'morwen'),
    ['-e', '-w', '-d', base + '.dmp', '-l', base + '.lbl', main, base + '.cod'], { cwd: folder, maxBuffer: 1 << 26 });
  fs.rmSync(folder, { recursive: true, force: true });
  const decoder = new TextDecoder();
  return { status: run.status, output: decoder.decode(run.stdout) + decoder.decode(run.stderr) };
}

// A click is answered while a program runs: the Help tab shows its pane,
// then `back` is shown again.
async function answersAClick(back) {
  await page.click('[data-tab="help"]');
  await page.waitForFunction(() => !document.querySelector('[data-pane="help"]').hidden, { timeout: 5000 });
  await page.click(`[data-tab="${back}"]`);
}

// `levels` macros, each calling the one before `width` times, and a call
// of the last: the program would grow to width^levels words.
function nestedCalls(levels, width) {
  let source = 'MA l0 (0)\n ADD R1 R2 R3\nME\n';
  for (let level = 1; level <= levels; level++) {
    source += `MA l${level} (0)\n` + ` l${level - 1}\n`.repeat(width) + 'ME\n';
  }
  return source + `PC = 0\n l${levels}\n`;
}

// A source of 10 MB whose last line is an error, so that the assembler
// reads all of it first.
function tenMegabytes() {
  const line = '        ADD  R1 R2 R3        * one of many lines of a very large source\n';
  const count = Math.floor((10 * 1024 * 1024) / line.length);
  return Buffer.from('        PC = 0\n' + line.repeat(count) + '        FROB R1 R2\n', 'latin1');
}

// A binary file: every byte value, NUL included, in no order of a text.
const kBinary = Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 151) % 256));

// Bad sources given to the assembler: each is uploaded (the user's own
// change to the storage), assembled while the page answers a click, and
// shows what the native assembler prints, byte for byte; the assembly
// changes nothing in the storage. The file is deleted afterwards.
const kBadSources = [
  { name: 'big.s', bytes: tenMegabytes(), status: 14 },
  { name: 'grow.s', bytes: Buffer.from(nestedCalls(7, 10), 'latin1'), status: 15 },
  { name: 'blob.s', bytes: kBinary, status: null },
];

async function assembleBadSource({ name, bytes, status }) {
  const before = await storedState();
  await upload(name, bytes);
  expect(await storedState() === withFile(before, name, bytes), `the upload of ${name} stored something else`);
  await chooseMain(name);
  const uploaded = await storedState();
  await page.evaluate(() => (document.getElementById('assemble-status').dataset.status = ''));
  await page.click('#assemble');
  await answersAClick('messages');
  await page.waitForFunction(() => document.getElementById('assemble-status').dataset.status !== '', { timeout: 60000 });
  const shown = await page.$eval('#assemble-status', (e) => e.dataset.status);
  const output = await page.$eval('#stdout', (e) => e.textContent);
  const native = nativeAssembly({ [name]: bytes }, name);
  expect(Number(shown) === native.status, `status ${shown}, native ${native.status}`);
  if (status !== null) expect(native.status === status, `native status ${native.status}`);
  expect(native.status !== 1 && /error \d+/.test(native.output), `no error: ${native.output}`);
  expect(output === native.output, `messages differ:\n${output.slice(0, 400)}\n---\n${native.output.slice(0, 400)}`);
  const located = /^[^\n]+?:(\d+): error (\d+): /.exec(native.output);
  const words = await page.$eval('#assemble-status', (e) => e.textContent);
  expect(located && words.includes(`error ${located[2]}: `), `status in words: ${words}`);
  // Its link opens the file at the line, however long the file.
  await page.click('#stdout a.located');
  await page.waitForFunction(() => window.dlxPage.editor.view.hasFocus);
  expect(await cursorLine() === Number(located[1]), `cursor on line ${await cursorLine()}, not ${located[1]}`);
  expect(await storedState() === uploaded, 'the assembly changed the storage');
  await openFile(name);
  await page.click('#delete-file');
  await page.waitForFunction((n) => !document.querySelector(`button.file[data-name="${n}"]`), {}, name);
  await chooseMain('sum.s');
}

const kEditMark = '* edited in the browser';
let badText = null;
const kBadSource = '        PC = 0\n        ADDI R1 R0 1\n        FROB R1 R2\nhalt:   BEQZ R0 halt\n';

const cases = [
  ['load the page', async () => {
    await page.goto(address);
    await page.waitForSelector('body[data-ready="yes"]');
    const names = await page.$$eval('button.file', (b) => b.map((x) => x.dataset.name));
    for (const name of ['sum.s', 'sort.s', 'mul.s', 'table.inc', 'macros.inc']) expect(names.includes(name), `${name} missing from ${names}`);
    expect((await editorText()).startsWith('* sum.s'), 'sum.s is not in the editor');
    const classes = await page.$$eval('.cm-content span', (s) => s.map((x) => x.className).join(' '));
    for (const token of ['tok-mnemonic', 'tok-register', 'tok-label', 'tok-comment', 'tok-number', 'tok-include', 'tok-directive']) {
      expect(classes.includes(token), `no ${token} in the editor`);
    }
  }],
  ['edit a source', async () => {
    await page.click('.cm-content');
    await page.keyboard.down('Control');
    await page.keyboard.press('Home');
    await page.keyboard.up('Control');
    await page.keyboard.type(kEditMark + '\n');
    await waitSaved();
    expect((await editorText()).startsWith(kEditMark + '\n* sum.s'), 'the edit is not in the editor');
  }],
  ['assemble', async () => {
    const result = await assembleNow();
    expect(result.status === '1', `status ${result.status}: ${result.text}`);
    expect(result.text.includes('a complete run'), result.text);
    const dump = await page.$eval('#dump', (e) => e.textContent);
    const labels = await page.$eval('#labels', (e) => e.textContent);
    expect(dump.includes('start') && labels.includes('halt'), 'no dump or label list');
  }],
  ['a located error opens its file at its line', async () => {
    dialogAnswer = 'bad.s';
    await page.click('#new-file');
    await page.waitForFunction(() => document.getElementById('current-name').textContent === 'bad.s');
    await page.click('.cm-content');
    await page.keyboard.type(kBadSource);
    await waitSaved();
    // The editor indents new lines itself: keep what it holds.
    badText = await editorText();
    await chooseMain('bad.s');
    const result = await assembleNow();
    expect(result.status === '14' && result.text.includes('error 1'), `${result.status}: ${result.text}`);
    await openFile('sum.s');
    await page.click('#stdout a.located');
    await page.waitForFunction(() => document.getElementById('current-name').textContent === 'bad.s');
    expect(await cursorLine() === 3, `cursor on line ${await cursorLine()}`);
    await chooseMain('sum.s');
  }],
  ['run r 100000 on sum.s', async () => {
    await startSession();
    await page.keyboard.type('r 100000\r');
    await waitForScreen('Executed: 100000 ');
    expect((await screenText()).includes('R03 = $00000028'), await screenText());
  }],
  ['a runaway g: the page answers while it runs, a key stops it', async () => {
    const before = await storedState();
    await page.keyboard.type('g $4000\r');
    await waitForScreen('Running until PC=$00004000');
    const running = await screenText();
    // While the worker runs, a click opens another file and a tab shows.
    await openFile('mul.s');
    await page.waitForFunction(() => document.getElementById('current-name').textContent === 'mul.s', { timeout: 5000 });
    expect((await editorText()).startsWith('* mul.s'), 'mul.s is not in the editor');
    // The editor takes a keystroke, and its undo.
    await page.click('.cm-content');
    await page.keyboard.down('Control');
    await page.keyboard.press('Home');
    await page.keyboard.up('Control');
    await page.keyboard.type('!');
    await page.waitForFunction(() => window.dlxPage.editor.text().startsWith('!* mul.s'), { timeout: 5000 });
    await page.keyboard.down('Control');
    await page.keyboard.press('z');
    await page.keyboard.up('Control');
    await page.waitForFunction(() => window.dlxPage.editor.text().startsWith('* mul.s'), { timeout: 5000 });
    await waitSaved();
    await answersAClick('screen');
    const stillRunning = (screen) => screen.includes('Press any key to stop.') && /Executed: (\d+)/.exec(screen)[1] === '100000';
    expect(stillRunning(running) && stillRunning(await screenText()), `the run ended by itself:\n${await screenText()}`);
    // A key stops it (the bound is generous; bench/web.mjs measures the
    // time), and the run stays stopped.
    await page.click('#screen');
    await page.keyboard.type('x');
    await page.waitForFunction(() => /Command: x/.test(window.dlxPage.screen.rows().join('\n')), { timeout: 5000 });
    const steps = /Executed: (\d+)/.exec(await screenText());
    expect(steps && Number(steps[1]) > 100000, `steps: ${steps && steps[1]}`);
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(/Executed: (\d+)/.exec(await screenText())[1] === steps[1], 'the run went on after the key');
    expect(await storedState() === before, 'the run changed the storage');
  }],
  ['Stop ends a runaway g and starts a fresh session', async () => {
    const before = await storedState();
    await page.keyboard.type('\rg $4000\r');
    await waitForScreen('Running until');
    await answersAClick('screen');
    await page.click('#stop');
    await waitForScreen('Press Return to continue');
    await page.click('#screen');
    await page.keyboard.press('Enter');
    await waitForScreen('Executed: 0 ');
    await page.keyboard.type('q\r');
    await waitForScreen('The session has ended');
    expect(await storedState() === before, 'the session changed the storage');
  }],
  ['a runaway batch run ends at its step limit while the page answers', async () => {
    const source = Buffer.from('        PC = 0\nspin:   ADDI R1 R1 1\n        BEQZ R0 spin\n', 'latin1');
    const steps = '500000000';
    await upload('spin.s', source);
    await chooseMain('spin.s');
    await page.click('[data-tab="grade"]');
    await page.type('#grade-steps', steps);
    await page.evaluate(() => (document.getElementById('grade-status').dataset.status = ''));
    const before = await storedState();
    await page.click('#grade');
    await page.waitForFunction(() => document.getElementById('grade-status').textContent === 'Running…');
    await answersAClick('grade');
    // An assembly does not wait for the batch run.
    await page.evaluate(() => (document.getElementById('assemble-status').dataset.status = ''));
    await page.click('#assemble');
    await page.waitForFunction(() => document.getElementById('assemble-status').dataset.status !== '');
    expect(await page.$eval('#grade-status', (e) => e.dataset.status) === '', 'the batch run ended too soon to tell');
    await page.click('[data-tab="grade"]');
    await page.waitForFunction(() => document.getElementById('grade-status').dataset.status, { timeout: 60000 });
    const shown = await page.$eval('#grade-text', (e) => e.textContent);
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dlx-page-native-'));
    fs.writeFileSync(path.join(folder, 'spin.s'), source);
    const native = (program, programArgs) => spawnSync(path.join(nativeBuild, program), programArgs, { cwd: folder });
    native('morwen', ['-e', '-w', '-d', 'spin.dmp', '-l', 'spin.lbl', 'spin.s', 'spin.cod']);
    const run = native('tirrel', ['--run', '--steps', steps, '--labels', 'spin.lbl', 'spin.cod', '--report', 'text']);
    fs.rmSync(folder, { recursive: true, force: true });
    expect(run.status === 2, `native status ${run.status}`);
    const loader = await page.$eval('#grade-loader', (e) => e.textContent);
    expect(shown === run.stdout.toString() && loader === run.stderr.toString(),
      `reports differ:\n${loader}${shown}\n---\n${run.stderr}${run.stdout}`);
    expect(await page.$eval('#grade-status', (e) => e.dataset.status) === '2', 'not the step limit\'s status');
    expect(await storedState() === before, 'the batch run changed the storage');
    await page.$eval('#grade-steps', (e) => (e.value = ''));
    await page.click('#delete-file');
    await page.waitForFunction(() => !document.querySelector('button.file[data-name="spin.s"]'));
    await chooseMain('sum.s');
  }],
  ['a batch report is the terminal\'s', async () => {
    await openFile('sum.s');
    await page.click('[data-tab="grade"]');
    await page.type('#grade-expect', 'R3=40\nresult=$28');
    await page.type('#grade-dump', 'table:5');
    await page.evaluate(() => (document.getElementById('grade-status').dataset.status = ''));
    await page.click('#grade');
    await page.waitForFunction(() => document.getElementById('grade-status').dataset.status);
    const json = await page.$eval('#grade-json', (e) => e.textContent);
    expect(JSON.parse(json).stop !== undefined || Object.keys(JSON.parse(json)).length > 0, 'no JSON report');
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dlx-page-native-'));
    fs.writeFileSync(path.join(folder, 'sum.s'), await editorText());
    fs.copyFileSync(path.join(root, 'examples/table.inc'), path.join(folder, 'table.inc'));
    const native = (program, programArgs) => spawnSync(path.join(nativeBuild, program), programArgs, { cwd: folder });
    const assembled = native('morwen', ['-e', '-w', '-d', 'sum.dmp', '-l', 'sum.lbl', 'sum.s', 'sum.cod']);
    expect(assembled.status === 1, `native morwen: ${assembled.status}`);
    const run = native('tirrel', ['--run', '--dump', 'table:5', '--expect', 'R3=40', '--expect', 'result=$28',
      '--labels', 'sum.lbl', 'sum.cod', '--report', 'json']);
    fs.rmSync(folder, { recursive: true, force: true });
    expect(run.stdout.toString() === json, `reports differ:\n${run.stdout}\n---\n${json}`);
    const status = await page.$eval('#grade-status', (e) => e.dataset.status);
    expect(Number(status) === run.status, `status ${status}, native ${run.status}`);
  }],
  ['reload and find the edits', async () => {
    await page.reload();
    await page.waitForSelector('body[data-ready="yes"]');
    expect((await editorText()).startsWith(kEditMark), 'the edit of sum.s is lost');
    await openFile('bad.s');
    expect(badText && await editorText() === badText, 'bad.s is lost');
  }],
  ...kBadSources.map((source) => [`a bad source (${source.name}) gets the assembler's own message`,
    () => assembleBadSource(source)]),
  ['an upload of more than 16 MB is refused and says so', async () => {
    const before = await storedState();
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dlx-page-upload-'));
    const file = path.join(folder, 'huge.s');
    const size = 16 * 1024 * 1024 + 1;
    fs.writeFileSync(file, Buffer.alloc(size, '*'));
    await (await page.$('#upload-input')).uploadFile(file);
    await page.waitForFunction(() => document.getElementById('notice').textContent.includes('huge.s'), { timeout: 30000 });
    fs.rmSync(folder, { recursive: true, force: true });
    const shown = await page.$eval('#notice', (e) => e.textContent);
    expect(shown === `"huge.s" is ${size} bytes; files of more than 16 MB are not taken.`, `notice: ${shown}`);
    expect(!(await page.$('button.file[data-name="huge.s"]')), 'huge.s is in the file list');
    expect(await storedState() === before, 'the refused upload changed the storage');
  }],
  ['a file that cannot be stored says so on the page', async () => {
    await openFile('mul.s');
    const before = await storedState();
    // From here the storage refuses every file, as a full one does.
    await page.evaluate(() => {
      const put = IDBObjectStore.prototype.put;
      window.dlxRestorePut = () => (IDBObjectStore.prototype.put = put);
      IDBObjectStore.prototype.put = () => {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    });
    await page.click('.cm-content');
    await page.keyboard.down('Control');
    await page.keyboard.press('End');
    await page.keyboard.up('Control');
    await page.keyboard.type('\n* kept in memory');
    await waitSaved();
    const notice = () => page.$eval('#notice', (e) => ({ text: e.textContent, error: e.classList.contains('error') }));
    const refused = await notice();
    expect(refused.error && refused.text === '"mul.s" could not be stored in the browser (The quota has been exceeded.); ' +
      'it is kept only until this tab is closed.', `notice: ${refused.text}`);
    expect(await storedState() === before, 'the storage changed');
    // The page goes on with its memory copy.
    await openFile('sum.s');
    await openFile('mul.s');
    expect((await editorText()).endsWith('\n* kept in memory'), 'the edit is lost in the page');
    // Once the storage takes files again, the next edit stores the file.
    await page.evaluate(() => window.dlxRestorePut());
    await page.click('.cm-content');
    await page.keyboard.down('Control');
    await page.keyboard.press('End');
    await page.keyboard.up('Control');
    await page.keyboard.press('Backspace');
    await waitSaved();
    const stored = await notice();
    expect(!stored.error && stored.text === 'Every file is stored in the browser again.', `notice: ${stored.text}`);
    const text = await editorText();
    expect(text.endsWith('\n* kept in memor'), 'the edit is not in the editor');
    expect(await storedState() === withFile(before, 'mul.s', Buffer.from(text, 'utf8')), 'the file is not stored');
  }],
  ['a browser without usable storage says so and works from memory', async () => {
    const second = await browser.newPage();
    await second.evaluateOnNewDocument(() => {
      indexedDB.open = () => {
        throw new DOMException('A mutation operation was attempted on a database that did not allow mutations.', 'InvalidStateError');
      };
    });
    second.on('pageerror', (error) => problems.push(String(error)));
    await second.goto(address);
    await second.waitForSelector('body[data-ready="yes"]');
    const shown = await second.$eval('#notice', (e) => ({ text: e.textContent, error: e.classList.contains('error') }));
    expect(shown.error && shown.text === 'The browser\'s storage cannot be used (A mutation operation was attempted on a ' +
      'database that did not allow mutations.): files last only until this tab is closed.', `notice: ${shown.text}`);
    const names = await second.$$eval('button.file', (b) => b.map((x) => x.dataset.name));
    expect(names.includes('sum.s') && names.includes('table.inc'), `files: ${names}`);
    await second.click('#assemble');
    await second.waitForFunction(() => document.getElementById('assemble-status').dataset.status === '1');
    await second.close();
  }],
  ['a screenshot is not blank', async () => {
    await page.click('[data-tab="messages"]');
    const shot = await page.screenshot({ encoding: 'base64' });
    const colours = await page.evaluate(async (data) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + data;
      await image.decode();
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, image.width, image.height).data;
      const seen = new Set();
      for (let i = 0; i < pixels.length; i += 4 * 7) seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
      return seen.size;
    }, shot);
    expect(colours > 20, `only ${colours} colours`);
  }],
];

let passed = 0;
let failed = 0;
for (const [name, run] of cases) {
  try {
    await run();
    passed++;
    console.log(`ok   ${name}`);
  } catch (error) {
    failed++;
    console.log(`FAIL ${name}: ${error.message}`);
  }
}
await browser.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });
if (problems.length) console.log(`page errors:\n  ${problems.join('\n  ')}`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed || problems.length ? 1 : 0);
