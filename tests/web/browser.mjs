// Headless Chromium for the page's tests: the browser on PATH (chromium)
// or DLX_CHROMIUM, a fresh profile, the page served on 127.0.0.1, and the
// helpers that read the page as a person sees it.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(path.join(root, 'web/package.json'));
const puppeteer = require('puppeteer-core');
const { serve } = await import(path.join(root, 'web/serve.mjs'));

function findChromium() {
  if (process.env.DLX_CHROMIUM) return process.env.DLX_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).stdout.trim();
    if (found) return found;
  }
  throw new Error('no chromium on PATH (set DLX_CHROMIUM)');
}

/// {browser, server, address, close()} for the page in `pageDir`.
export async function launch(pageDir) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dlx-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const server = await serve(pageDir);
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args, userDataDir: profile });
  return {
    browser,
    server,
    address: `http://127.0.0.1:${server.address().port}/`,
    async close() {
      await browser.close();
      server.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

export function expect(condition, what) {
  if (!condition) throw new Error(what);
}

/// Runs `cases` ([name, async fn]) in order; prints each and the count.
export async function runCases(cases) {
  let failed = 0;
  for (const [name, run] of cases) {
    try {
      await run();
      console.log(`ok   ${name}`);
    } catch (error) {
      failed++;
      console.log(`FAIL ${name}: ${error.message}`);
    }
  }
  console.log(`${cases.length - failed} passed, ${failed} failed`);
  return failed;
}

/// The helpers of one page (a tab).
export function pageHelpers(page) {
  const helpers = {
    editorText: () => page.evaluate(() => window.dlxPage.editor.text()),
    shown: (selector) => page.$eval(selector, (e) => e.textContent),
    // Polled by time, not by frames: a tab behind another draws none.
    waitSaved: () => page.waitForFunction(() => document.body.dataset.saved === 'yes', { polling: 50 }),
    waitFor: (test, arg, timeout = 5000) => page.waitForFunction(test, { polling: 50, timeout }, arg),
    async ready(address) {
      await page.goto(address);
      await page.waitForSelector('body[data-ready="yes"]');
    },
    async openFile(name) {
      await page.click(`button.file[data-name="${name}"]`);
      await page.waitForFunction((n) => document.getElementById('current-name').textContent === n, {}, name);
    },
    async chord(modifier, key) {
      await page.keyboard.down(modifier);
      await page.keyboard.press(key);
      await page.keyboard.up(modifier);
    },
    /// Ctrl-Enter in the editor; the status line once the assembly is done.
    async assembleByKeys() {
      await page.evaluate(() => (document.getElementById('assemble-status').dataset.status = ''));
      await page.click('.cm-content');
      await helpers.chord('Control', 'Enter');
      await page.waitForFunction(() => document.getElementById('assemble-status').dataset.status !== '');
      return helpers.shown('#assemble-status');
    },
    /// Types `text` at the end of the file in the editor.
    async typeAtEnd(text) {
      await page.bringToFront();
      await page.click('.cm-content');
      await helpers.chord('Control', 'End');
      await page.keyboard.type(text);
    },
  };
  return helpers;
}
