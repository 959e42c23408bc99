// The page as a student's workspace, in headless Chromium with real key
// presses: what is in view is what runs, no edit is lost (undo, files,
// two tabs, a crash), the grade form and its verdict in words.
//
//   node workspace_test.mjs PAGE-DIR NATIVE-BUILD
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { launch, expect, runCases, pageHelpers, root } from './browser.mjs';

const [pageDir, nativeBuild] = process.argv.slice(2).map((p) => path.resolve(p));
if (!pageDir || !nativeBuild) {
  console.error('usage: node workspace_test.mjs PAGE-DIR NATIVE-BUILD');
  process.exit(2);
}

const { browser, address, close } = await launch(pageDir);
const problems = [];
const dialogs = []; // the questions asked, in order
let answers = [];   // what the next dialogs answer (true/false or a text)

async function newTab() {
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1600, height: 900 });
  tab.on('pageerror', (error) => problems.push(String(error)));
  tab.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    const answer = answers.length ? answers.shift() : true;
    if (answer === false) dialog.dismiss();
    else dialog.accept(typeof answer === 'string' ? answer : undefined);
  });
  return tab;
}

const page = await newTab();
const my = pageHelpers(page);
await my.ready(address);

async function newFileNamed(tab, name) {
  answers = [name];
  await tab.click('#new-file');
  await tab.waitForFunction((n) => document.getElementById('current-name').textContent === n, {}, name);
}

// A source typed as a person types it: statements after the editor's own
// indentation, labels from the line's start (the editor puts them in
// column 0 once the colon is typed).
const kTyped = ['        PC = 0\n', 'ADDI R1 R0 10\n', 'loop:   ADDI R1 R1 -1\n', 'BNEZ R1 loop\n', 'halt:   BEQZ R0 halt'];
const kLoop10 = '        PC = 0\n        ADDI R1 R0 10\nloop:   ADDI R1 R1 -1\n        BNEZ R1 loop\nhalt:   BEQZ R0 halt';
const kComplete = (name) => `${name}: a complete run; the code file is written.`;

async function upload(name, bytes) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dlx-page-upload-'));
  fs.writeFileSync(path.join(folder, name), bytes);
  await (await page.$('#upload-input')).uploadFile(path.join(folder, name));
  await page.waitForFunction((n) => document.getElementById('current-name').textContent === n, {}, name);
  await my.waitSaved();
  fs.rmSync(folder, { recursive: true, force: true });
}

const mainShown = () => page.$eval('#main-source', (s) => s.options[s.selectedIndex].textContent);
const storedText = (tab, name) => tab.evaluate(async (n) => {
  const done = (r) => new Promise((resolve, reject) => { r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });
  const db = await done(indexedDB.open('dlx-toolchain'));
  const file = await done(db.transaction('files').objectStore('files').get(n));
  db.close();
  return file ? new TextDecoder().decode(file.bytes) : null;
}, name);

// The native batch report of sum.s (as the page holds it) with `options`.
function nativeReport(source, options) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dlx-page-native-'));
  fs.writeFileSync(path.join(folder, 'sum.s'), source);
  fs.copyFileSync(path.join(root, 'examples/table.inc'), path.join(folder, 'table.inc'));
  const native = (program, args) => spawnSync(path.join(nativeBuild, program), args, { cwd: folder });
  native('morwen', ['-e', '-w', '-d', 'sum.dmp', '-l', 'sum.lbl', 'sum.s', 'sum.cod']);
  const run = native('tirrel', ['--run', ...options, '--labels', 'sum.lbl', 'sum.cod', '--report', 'text']);
  fs.rmSync(folder, { recursive: true, force: true });
  return { status: run.status, stdout: run.stdout.toString(), stderr: run.stderr.toString() };
}

// Another tab edits sum.s while its storage refuses it; this tab stores a
// newer copy; the other tab's next store must ask, and "Keep both" keeps
// its version as `copy`. Without `channel` the other tab hears nothing of
// this tab, so only the storage can tell it that its copy is older.
async function olderCopy(channel, copy) {
  const other = await newTab();
  if (!channel) await other.evaluateOnNewDocument(() => delete window.BroadcastChannel);
  const theirs = pageHelpers(other);
  await theirs.ready(address);
  await theirs.openFile('sum.s');
  await other.evaluate(() => {
    const put = IDBObjectStore.prototype.put;
    window.restorePut = () => (IDBObjectStore.prototype.put = put);
    IDBObjectStore.prototype.put = () => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
  });
  await theirs.typeAtEnd('\n* the older copy');
  await theirs.waitFor(() => document.getElementById('notice').textContent.includes('could not be stored'));
  await my.typeAtEnd('\n* the newer copy');
  await my.waitSaved();
  await other.evaluate(() => window.restorePut());
  await theirs.typeAtEnd('!');
  await theirs.waitFor(() => !document.getElementById('conflict').hidden);
  expect((await storedText(page, 'sum.s')).endsWith('* the newer copy'), 'the older copy was stored over the newer');
  await other.click('#keep-both');
  await theirs.waitFor((n) => document.querySelector(`button.file[data-name="${n}"]`), copy);
  await theirs.waitSaved();
  expect((await storedText(page, 'sum.s')).endsWith('* the newer copy'), 'sum.s lost the newer edit');
  expect((await storedText(page, copy)).endsWith('* the older copy!'), 'the older edit is lost');
  expect((await theirs.editorText()).endsWith('* the newer copy'), 'the other tab does not show the newer copy');
  await other.close();
}

// What a person at `width` x `height` sees: whether the page scrolls
// sideways, the controls outside the window's width, the screen's columns
// and whether all of them show, and where the Run button is once the page
// is scrolled to its end.
async function layoutAt(width, height) {
  await page.setViewport({ width, height });
  await page.click('[data-tab="screen"]');
  await new Promise((resolve) => setTimeout(resolve, 300)); // the font follows the new width
  return page.evaluate(() => {
    const controls = [...document.querySelectorAll('header button, nav button, aside button, aside select, #panel button')];
    const outside = controls.filter((e) => e.offsetParent).filter((e) => {
      const box = e.getBoundingClientRect();
      return box.left < 0 || box.right > innerWidth + 0.5;
    }).map((e) => e.id || e.textContent);
    const screen = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
    window.scrollTo(0, document.documentElement.scrollHeight);
    const run = document.getElementById('run').getBoundingClientRect();
    const result = {
      sideways: document.documentElement.scrollWidth > innerWidth,
      outside,
      columns: window.dlxPage.screen.terminal.cols,
      screenShows: screen.left >= 0 && screen.right <= innerWidth + 0.5,
      runInView: run.top >= 0 && run.bottom <= innerHeight && run.left >= 0 && run.right <= innerWidth,
    };
    window.scrollTo(0, 0);
    return result;
  });
}

async function gradeWith(fields) {
  await page.click('[data-tab="grade"]');
  for (const id of ['grade-steps', 'grade-until', 'grade-dump', 'grade-expect', 'grade-set']) {
    await page.$eval(`#${id}`, (e) => (e.value = ''));
    if (fields[id]) await page.type(`#${id}`, fields[id]);
  }
  await page.evaluate(() => (document.getElementById('grade-status').dataset.status = ''));
  await page.click('#grade');
  await page.waitForFunction(() => document.getElementById('grade-status').dataset.status, { timeout: 30000 });
  return {
    report: await my.shown('#grade-text'),
    loader: await my.shown('#grade-loader'),
    verdict: await my.shown('#grade-status'),
    status: Number(await page.$eval('#grade-status', (e) => e.dataset.status)),
  };
}

// Each field of the grade form, its option on the terminal, and the
// verdict in words.
const kGradeCases = [
  { fields: {}, options: [], verdict: 'sum.s: passed.' },
  { fields: { 'grade-until': 'halt' }, options: ['--until', 'halt'], verdict: 'sum.s: passed.' },
  { fields: { 'grade-steps': '7' }, options: ['--steps', '7'], verdict: 'sum.s: the step limit ended the run.' },
  { fields: { 'grade-dump': 'table:3\n0:2' }, options: ['--dump', 'table:3', '--dump', '0:2'], verdict: 'sum.s: passed.' },
  { fields: { 'grade-expect': 'R3=40\nR3=39' }, options: ['--expect', 'R3=40', '--expect', 'R3=39'],
    verdict: 'sum.s: R3: wanted 39, got 40: failed.' },
  { fields: { 'grade-set': 'R5=77', 'grade-expect': 'R5=77' }, options: ['--set', 'R5=77', '--expect', 'R5=77'],
    verdict: 'sum.s: passed.' },
  { fields: { 'grade-until': 'nowhere' }, options: ['--until', 'nowhere'],
    verdict: 'sum.s: the batch options were not accepted: tirrel: unknown name "nowhere".' },
];

const cases = [
  ['New, typed keys and Ctrl-Enter assemble the new file, and the status names it', async () => {
    await newFileNamed(page, 'loop10.s');
    await page.click('.cm-content');
    for (const line of kTyped) await page.keyboard.type(line);
    await my.waitSaved();
    expect(await my.editorText() === kLoop10, `labels not in column 0:\n${await my.editorText()}`);
    const status = await my.assembleByKeys();
    expect(status === kComplete('loop10.s'), `status: ${status}`);
    expect((await my.shown('#labels')).includes('loop'), 'the label list is not loop10.s\'s');
    expect(await mainShown() === 'loop10.s', `main source shown: ${await mainShown()}`);
  }],
  ['an upload becomes the main source, and the status names it', async () => {
    await upload('up.s', Buffer.from('        PC = 0\nstop:   BEQZ R0 stop\n'));
    const status = await my.assembleByKeys();
    expect(status === kComplete('up.s'), `status: ${status}`);
  }],
  ['a main source the user chose stays chosen', async () => {
    await page.select('#main-source', 'loop10.s');
    await page.waitForSelector('button.file.main[data-name="loop10.s"]');
    await newFileNamed(page, 'later.s');
    await page.keyboard.type('        PC = 0\n');
    await upload('later2.s', Buffer.from('        PC = 0\n'));
    const status = await my.assembleByKeys();
    expect(status === kComplete('loop10.s'), `status: ${status}`);
  }],
  ['after Delete the list shows the real main source or none', async () => {
    await my.openFile('loop10.s');
    answers = [true];
    await page.click('#delete-file');
    await page.waitForFunction(() => !document.querySelector('button.file[data-name="loop10.s"]'));
    expect(await mainShown() === '(none)', `main source shown: ${await mainShown()}`);
    expect(!(await page.$('button.file.main')), 'a file is marked as the main source');
    await my.assembleByKeys().catch(() => {});
    const notice = await my.shown('#notice');
    expect(notice.startsWith('No main source'), `notice: ${notice}`);
    await page.select('#main-source', 'sum.s');
    await page.waitForSelector('button.file.main[data-name="sum.s"]');
  }],
  ['Restore the examples brings back a deleted one and asks before it replaces a change', async () => {
    const original = fs.readFileSync(path.join(root, 'examples/mul.s'), 'utf8');
    await my.openFile('sort.s');
    answers = [true];
    await page.click('#delete-file');
    await page.waitForFunction(() => !document.querySelector('button.file[data-name="sort.s"]'));
    await my.openFile('mul.s');
    await my.typeAtEnd('* my change');
    await my.waitSaved();
    // Asked, and told no: the change stays, the deleted one is back.
    answers = [false];
    dialogs.length = 0;
    await page.click('#restore-examples');
    await page.waitForSelector('button.file[data-name="sort.s"]');
    await my.waitSaved();
    expect(dialogs.length === 1 && dialogs[0].includes('mul.s'), `questions: ${dialogs}`);
    expect((await storedText(page, 'mul.s')).endsWith('* my change'), 'the change was replaced without a yes');
    // Told yes: the example is as it came, in the editor and the storage.
    answers = [true];
    await page.click('#restore-examples');
    await page.waitForFunction((t) => window.dlxPage.editor.text() === t, {}, original);
    await my.waitSaved();
    expect(await storedText(page, 'mul.s') === original, 'mul.s is not restored in the storage');
  }],
  ['undo after clicking a message restores the text, and each file keeps its history', async () => {
    await my.openFile('sum.s');
    const before = await my.editorText();
    await my.typeAtEnd('\n        FROB R1 R2');
    const status = await my.assembleByKeys();
    expect(status.startsWith('sum.s: error 1: ') && status.endsWith(' (exit status 14).') && !status.includes('..'),
      `status: ${status}`);
    // Each message once in the messages pane.
    const output = await my.shown('#stdout');
    const message = output.split('\n').find((line) => line.includes('error 1'));
    expect(output.split(message).length === 2, `the message is shown more than once:\n${output}`);
    await my.openFile('mul.s');
    await page.click('#stdout a.located');
    await page.waitForFunction(() => document.getElementById('current-name').textContent === 'sum.s');
    await my.chord('Control', 'z');
    await page.waitForFunction((t) => window.dlxPage.editor.text() === t, { timeout: 5000 }, before);
    // Redo, then to another file and back: the history is still there.
    await my.chord('Control', 'y');
    await my.openFile('mul.s');
    await my.openFile('sum.s');
    await page.click('.cm-content');
    await my.chord('Control', 'z');
    await page.waitForFunction((t) => window.dlxPage.editor.text() === t, { timeout: 5000 }, before);
    await my.waitSaved();
  }],
  ['two tabs: an edit in one is seen in the other at once, a frozen (hidden) one too', async () => {
    const other = await newTab();
    const theirs = pageHelpers(other);
    await theirs.ready(address);
    await theirs.openFile('sum.s');
    await my.typeAtEnd('\n* from the first tab');
    await my.waitSaved();
    await theirs.waitFor(() => window.dlxPage.editor.text().endsWith('* from the first tab'));
    const cdp = await other.createCDPSession();
    await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
    await my.typeAtEnd('\n* while the other was frozen');
    await my.waitSaved();
    await cdp.send('Page.setWebLifecycleState', { state: 'active' });
    await theirs.waitFor(() => window.dlxPage.editor.text().endsWith('* while the other was frozen'));
    await other.close();
  }],
  ...[['', true], [' (no word from the other tab)', false]].map(([how, channel], round) => [
    `two tabs: an edit on an older copy is not stored over the newer one without asking${how}`,
    () => olderCopy(channel, `sum-${round + 2}.s`)]),
  ['an edit not yet stored when the tab crashes is back in the next tab', async () => {
    const other = await newTab();
    const theirs = pageHelpers(other);
    await theirs.ready(address);
    await theirs.openFile('mul.s');
    await theirs.typeAtEnd('\n* typed just before the crash');
    const cdp = await other.createCDPSession();
    await cdp.send('Page.crash').catch(() => {});
    await other.close().catch(() => {});
    await page.bringToFront();
    const next = await newTab();
    const again = pageHelpers(next);
    await again.ready(address);
    await again.openFile('mul.s');
    await again.waitSaved();
    expect((await again.editorText()).endsWith('* typed just before the crash'), 'the edit is lost');
    expect((await storedText(next, 'mul.s')).endsWith('* typed just before the crash'), 'the edit is not stored');
    await next.close();
  }],
  ['each field of the grade form changes the report as its option does; the verdict is in words and last', async () => {
    await page.bringToFront();
    await page.reload();
    await page.waitForSelector('body[data-ready="yes"]');
    await page.select('#main-source', 'sum.s');
    await page.waitForSelector('button.file.main[data-name="sum.s"]');
    await my.openFile('sum.s');
    const source = await my.editorText();
    for (const { fields, options, verdict } of kGradeCases) {
      const shown = await gradeWith(fields);
      const native = nativeReport(source, options);
      const what = JSON.stringify(fields);
      expect(shown.status === native.status, `${what}: status ${shown.status}, native ${native.status}`);
      expect(shown.report === native.stdout, `${what}: reports differ:\n${shown.report}\n---\n${native.stdout}`);
      expect(shown.loader === native.stderr, `${what}: loader lines differ:\n${shown.loader}\n---\n${native.stderr}`);
      expect(shown.verdict === verdict, `${what}: verdict "${shown.verdict}"`);
    }
    const order = await page.$$eval('[data-pane="grade"] pre, #grade-status', (all) => all.map((e) => e.id));
    expect(order.indexOf('grade-status') > order.indexOf('grade-text'), `the verdict is not after the report: ${order}`);
  }],
  ['the screen says whether the EPROM line is to be expected', async () => {
    await page.click('#run');
    await page.waitForFunction(() => window.dlxPage.screen.rows().join('\n').includes('Press Return'), { timeout: 20000 });
    const note = await my.shown('#eprom-note');
    const screen = await page.evaluate(() => window.dlxPage.screen.rows().join('\n'));
    expect(screen.includes('Cannot open file "eprom.cod".') && note.includes('is expected and does no harm'), `note: ${note}`);
  }],
  ...[[1024, 768], [390, 844], [1149, 800], [1600, 900]].map(([width, height]) => [
    `every screen: at ${width}x${height} no sideways scrolling, every control and all 80 columns in view`, async () => {
      const seen = await layoutAt(width, height);
      expect(!seen.sideways, 'the page scrolls sideways');
      expect(seen.outside.length === 0, `controls out of view: ${seen.outside}`);
      expect(seen.columns === 80 && seen.screenShows, `the screen shows ${seen.columns} columns, all: ${seen.screenShows}`);
      expect(seen.runInView, 'Run is out of reach at the end of the page');
    }]),
];

const failed = await runCases(cases);
await close();
if (problems.length) console.log(`page errors:\n  ${problems.join('\n  ')}`);
process.exit(failed || problems.length ? 1 : 0);
