// Speed and size of the web page, measured in headless Chromium.
//
//   node bench/web.mjs [PAGE-DIR] [-n RUNS]     PAGE-DIR defaults to build-web/page
//
// Figures (medians of RUNS runs, 5 by default):
//   --run, countdown   tirrel --run --steps 200000000 countdown.cod in the
//                      page's worker: steps per second
//   r, countdown       the command r 200000000 in a session on the screen,
//                      with the console looking for keys: steps per second,
//                      and its ratio to --run (the key poll's cost)
//   key stops g        in a session on countdown.cod, g to an address
//                      never reached, then a key at a random moment: from
//                      posting the key to the next prompt on the screen
//                      (the run stopped and the screen drawn): ms
//   sort.s to screen   from a click on Run (assembling examples/sort.s) to
//                      the simulator's start-up question in the terminal's
//                      buffer, measured in the page: ms
//   first load         the bytes the server sends for a first visit with
//                      an empty cache (the page, its scripts and programs,
//                      and what its service worker keeps): bytes
//   editable editor    from the start of that first visit to the editor
//                      holding the main source, ready for keys: ms
//   second load        requests a load from the page's own cache makes
//   page size          every file of the page together: bytes
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(root, 'web/package.json'));
const puppeteer = require('puppeteer-core');
const { serve } = await import(path.join(root, 'web/serve.mjs'));

const argv = process.argv.slice(2);
let runs = 5;
const at = argv.indexOf('-n');
if (at >= 0) {
  runs = Number(argv[at + 1]);
  argv.splice(at, 2);
}
const pageDir = path.resolve(argv[0] || path.join(root, 'build-web/page'));
const kSteps = 200000000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const chromium = process.env.DLX_CHROMIUM ||
  spawnSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).stdout.trim();
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dlx-bench-chromium-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');

const server = await serve(pageDir);
let served = 0;
let requests = 0;
server.on('request', (request, response) => {
  requests++;
  const write = response.write.bind(response);
  const end = response.end.bind(response);
  response.write = (chunk, ...rest) => ((served += chunk ? chunk.length : 0), write(chunk, ...rest));
  response.end = (chunk, ...rest) => ((served += chunk && typeof chunk !== 'function' ? chunk.length : 0), end(chunk, ...rest));
});
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: profile });
const page = await browser.newPage();
await page.goto(`http://127.0.0.1:${server.address().port}/`);
await page.waitForSelector('body[data-ready="yes"]');
const editableMs = await page.evaluate(() => performance.getEntriesByName('editable')[0].startTime);
await page.waitForFunction(() => document.body.dataset.offline === 'yes' && navigator.serviceWorker.controller,
  { timeout: 30000 });
const firstLoad = served;
requests = 0;
await page.reload();
await page.waitForSelector('body[data-ready="yes"]');
await new Promise((resolve) => setTimeout(resolve, 1500));
const secondLoadRequests = requests;
const countdown = [...fs.readFileSync(path.join(root, 'bench/countdown.cod'))];

async function batchRun() {
  return page.evaluate(async (bytes, steps) => {
    const files = { 'countdown.cod': new Uint8Array(bytes) };
    const started = performance.now();
    const result = await window.dlxPage.programs.run('tirrel', ['--run', '--steps', String(steps), 'countdown.cod'], files);
    if (!result.ok || result.status !== 2) throw new Error(`--run ended with ${result.status} ${result.error || ''}`);
    return performance.now() - started;
  }, countdown, kSteps);
}

// Puts window.openBenchSession(bytes) into the page: a simulator session
// on the code file `bytes`, past its start-up question, with waitFor(text)
// (resolves with the time the text appeared in the output since the last
// forget()). Again after every reload.
async function installSessionOpener() {
  await page.evaluate(() => {
    window.openBenchSession = async (bytes) => {
      let output = '';
      let waiter = null;
      const decoder = new TextDecoder();
      const waitFor = (text) => new Promise((resolve) => {
        waiter = () => output.includes(text) && (waiter = null, resolve(performance.now()));
        waiter();
      });
      const session = await window.dlxPage.programs.session({
        output: (b) => { output += decoder.decode(b); if (waiter) waiter(); },
        ended: () => {},
        failed: () => {},
      });
      session.start(['countdown.cod'], { 'countdown.cod': new Uint8Array(bytes) });
      await waitFor('Press Return');
      session.keys('\r');
      await waitFor(' Command: ');
      return { session, waitFor, forget: () => { output = ''; } };
    };
  });
}

async function sessionRun() {
  await installSessionOpener();
  return page.evaluate(async (bytes, steps) => {
    const { session, waitFor, forget } = await window.openBenchSession(bytes);
    forget();
    const started = performance.now();
    session.keys(`r ${steps}\r`);
    await waitFor('Executed: ' + steps);
    await waitFor(' Command: ');
    const time = performance.now() - started;
    session.stop();
    return time;
  }, countdown, kSteps);
}

// `count` runs of g, each stopped by a key; the times from the key to the
// prompt after it, in ms.
async function keyStops(count) {
  await installSessionOpener();
  return page.evaluate(async (bytes, count) => {
    const { session, waitFor, forget } = await window.openBenchSession(bytes);
    const times = [];
    for (let i = 0; i < count; i++) {
      forget();
      session.keys('g $4000\r');
      await waitFor('Press any key to stop.');
      await new Promise((resolve) => setTimeout(resolve, 50 + Math.random() * 100));
      forget();
      const pressed = performance.now();
      session.keys('x');
      times.push((await waitFor(' Command: ')) - pressed);
      // The key stays on the command line, as on a terminal: rub it out.
      session.keys('\x7f');
    }
    session.stop();
    return times;
  }, countdown, count);
}

async function sortToScreen() {
  await page.reload();
  await page.waitForSelector('body[data-ready="yes"]');
  await page.select('#main-source', 'sort.s');
  return page.evaluate(async () => {
    const started = performance.now();
    document.getElementById('run').click();
    while (!window.dlxPage.screen.rows().join('').includes('Press Return')) {
      await new Promise((resolve) => setTimeout(resolve, 1));
    }
    return performance.now() - started;
  });
}

const batch = [];
const session = [];
for (let i = 0; i < runs; i++) {
  batch.push(kSteps / (await batchRun()) / 1000);
  session.push(kSteps / (await sessionRun()) / 1000);
}
const keyTimes = [];
for (let i = 0; i < runs; i++) keyTimes.push(...(await keyStops(5)));
const startTimes = [];
for (let i = 0; i < runs; i++) startTimes.push(await sortToScreen());
let size = 0;
for (const name of fs.readdirSync(pageDir)) size += fs.statSync(path.join(pageDir, name)).size;

await browser.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });

const batchMedian = median(batch);
const sessionMedian = median(session);
console.log('| Figure | Median | Target |');
console.log('|---|---|---|');
console.log(`| --run, countdown | ${batchMedian.toFixed(0)} M steps/s | |`);
console.log(`| r, countdown (screen) | ${sessionMedian.toFixed(0)} M steps/s (${(sessionMedian / batchMedian).toFixed(2)} of --run) | >= 250 M steps/s, >= 0.75 of --run |`);
console.log(`| key stops g | ${median(keyTimes).toFixed(0)} ms (max ${Math.max(...keyTimes).toFixed(0)} of ${keyTimes.length}) | <= 100 ms |`);
console.log(`| sort.s to screen | ${median(startTimes).toFixed(0)} ms | <= 100 ms |`);
console.log(`| first load | ${firstLoad} bytes | <= 2097152 bytes |`);
console.log(`| editable editor | ${editableMs.toFixed(0)} ms (first visit) | |`);
console.log(`| second load | ${secondLoadRequests} requests | 0 |`);
console.log(`| page size | ${size} bytes (every file) | |`);
