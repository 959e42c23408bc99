// The page once loaded needs no network: every file fetched once, a
// second load from the page's own cache, sessions, assembling and grading
// with the server gone, and a clear word when a session cannot start.
//
//   node offline_test.mjs PAGE-DIR
import fs from 'node:fs';
import path from 'node:path';
import { launch, expect, runCases, pageHelpers } from './browser.mjs';

const [pageDir] = process.argv.slice(2).map((p) => path.resolve(p));
if (!pageDir) {
  console.error('usage: node offline_test.mjs PAGE-DIR');
  process.exit(2);
}

const { browser, server, address, close } = await launch(pageDir);
const asked = []; // the paths the server was asked for, in order
server.on('request', (request) => asked.push(new URL(request.url, address).pathname));
const problems = [];
const page = await browser.newPage();
await page.setViewport({ width: 1600, height: 900 });
page.on('pageerror', (error) => problems.push(String(error)));
const my = pageHelpers(page);

const waitForScreen = (needle) => my.waitFor((n) => window.dlxPage.screen.rows().join('\n').includes(n), needle, 20000);
const kFirstLoadLimit = 2 * 1024 * 1024;

const cases = [
  ['a first load fetches every file once, at most 2 MB in all', async () => {
    await my.ready(address);
    await my.waitFor(() => document.body.dataset.offline === 'yes' && navigator.serviceWorker.controller, undefined, 20000);
    const repeated = asked.filter((name, i) => asked.indexOf(name) !== i);
    expect(repeated.length === 0, `fetched more than once: ${repeated}`);
    const size = asked.reduce((sum, name) => {
      const file = path.join(pageDir, name.endsWith('/') ? name + 'index.html' : name);
      return sum + (fs.existsSync(file) ? fs.statSync(file).size : 0);
    }, 0);
    expect(size <= kFirstLoadLimit, `${size} bytes on the first load`);
  }],
  ['a second load comes from the cache and asks the server for nothing', async () => {
    asked.length = 0;
    await my.ready(address);
    await new Promise((resolve) => setTimeout(resolve, 1500)); // any late request would come by now
    expect(asked.length === 0, `asked for ${asked}`);
  }],
  ['with the server gone: Stop and Run three times, then Assemble and Grade', async () => {
    server.close();
    server.closeAllConnections();
    await page.click('#run');
    await waitForScreen('Press Return to continue');
    for (let round = 0; round < 3; round++) {
      await page.click('#stop');
      await waitForScreen('The session was stopped');
      await waitForScreen('Press Return to continue');
      await page.click('#run');
      await my.waitFor(() => !window.dlxPage.screen.rows().join('').includes('The session was stopped'));
      await waitForScreen('Press Return to continue');
    }
    await page.click('#screen');
    await page.keyboard.press('Enter');
    await waitForScreen(' Command: ');
    const status = await my.assembleByKeys();
    expect(status === 'sum.s: a complete run; the code file is written.', `status: ${status}`);
    await page.click('[data-tab="grade"]');
    await page.click('#grade');
    await my.waitFor(() => document.getElementById('grade-status').dataset.status, undefined, 20000);
    expect(await my.shown('#grade-status') === 'sum.s: passed.', `verdict: ${await my.shown('#grade-status')}`);
  }],
  ['with the server gone, a reload opens the page and runs a program', async () => {
    await my.ready(address);
    await page.click('#run');
    await waitForScreen('Press Return to continue');
  }],
  ['a session that cannot start says why on the screen', async () => {
    // A browser of its own, without the page's cache, where the simulator
    // cannot be fetched.
    const second = await launch(pageDir);
    const lone = await second.browser.newPage();
    await lone.setRequestInterception(true);
    lone.on('request', (request) => (request.url().endsWith('/tirrel.wasm') ? request.abort() : request.continue()));
    await pageHelpers(lone).ready(second.address);
    await lone.click('#run');
    await lone.waitForFunction(() => /The simulator cannot start: .+\./.test(window.dlxPage.screen.rows().join('')),
      { polling: 50, timeout: 10000 });
    const notice = await lone.$eval('#notice', (e) => e.textContent);
    expect(notice.startsWith('The programs could not be loaded'), `notice: ${notice}`);
    await second.close();
  }],
];

const failed = await runCases(cases);
await close().catch(() => {});
if (problems.length) console.log(`page errors:\n  ${problems.join('\n  ')}`);
process.exit(failed || problems.length ? 1 : 0);
