// The page in a real browser: headless Chromium driven by puppeteer-core,
// reading what a person sees (the editor, the messages, the terminal's
// buffer). One table of cases, run in order on one page, as a user would.
//
//   node page_test.mjs PAGE-DIR NATIVE-BUILD
//
// The browser is the one on PATH (chromium), or DLX_CHROMIUM.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync, execFileSync } from 'node:child_process';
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
const chooseMain = (name) => page.select('#main-source', name);
const openFile = (name) => page.click(`button.file[data-name="${name}"]`);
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
    await page.click('#messages a.located');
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
  ['a key stops g to an address never reached', async () => {
    await page.keyboard.type('g $4000\r');
    await waitForScreen('Running until PC=$00004000');
    await new Promise((resolve) => setTimeout(resolve, 300));
    await page.keyboard.type('x');
    await page.waitForFunction(() => /Command: x/.test(window.dlxPage.screen.rows().join('\n')), { timeout: 5000 });
    const steps = /Executed: (\d+)/.exec(await screenText());
    expect(steps && Number(steps[1]) > 100000, `steps: ${steps && steps[1]}`);
  }],
  ['Stop starts a fresh session', async () => {
    await page.keyboard.type('\rg $4000\r');
    await waitForScreen('Running until');
    await page.click('#stop');
    await waitForScreen('Press Return to continue');
    await page.click('#screen');
    await page.keyboard.press('Enter');
    await waitForScreen('Executed: 0 ');
    await page.keyboard.type('q\r');
    await waitForScreen('The session has ended');
  }],
  ['a batch report is the terminal\'s', async () => {
    await openFile('sum.s');
    await page.click('[data-tab="grade"]');
    await page.type('#grade-expect', 'R3=40\nresult=$28');
    await page.type('#grade-dump', 'table:5');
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
  ['a binary source gets the assembler\'s own message', async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dlx-page-upload-'));
    const file = path.join(folder, 'blob.s');
    fs.writeFileSync(file, Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 151) % 256)));
    const before = await page.evaluate(() => window.dlxPage.store.names().join(','));
    const input = await page.$('#upload-input');
    await input.uploadFile(file);
    await page.waitForFunction(() => document.getElementById('current-name').textContent === 'blob.s');
    await waitSaved();
    await chooseMain('blob.s');
    const result = await assembleNow();
    fs.rmSync(folder, { recursive: true, force: true });
    expect(result.status !== '1' && /error \d+/.test(result.text), `${result.status}: ${result.text}`);
    const after = await page.evaluate(() => window.dlxPage.store.names().join(','));
    expect(after === before.split(',').concat('blob.s').sort().join(','), `files: ${after}`);
    await chooseMain('sum.s');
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
