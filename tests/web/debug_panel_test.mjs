// The debugger beside the screen, in headless Chromium, as a person uses
// it: a click in the editor's gutter sets a breakpoint on a line of
// examples/sum.s, Continue stops there with the line marked and the
// registers shown, Step highlights the register it changed, Step back
// brings back the values before, and Pause stops a loop that never ends.
//
//   node debug_panel_test.mjs PAGE-DIR [SCREENSHOT-DIR]
//
// With SCREENSHOT-DIR, the page at a stop is photographed there at
// 1600x900 and 1024x768.
import path from 'node:path';
import { launch, expect, runCases, pageHelpers } from './browser.mjs';

const [pageDir, shotDir] = process.argv.slice(2).map((p) => p && path.resolve(p));
if (!pageDir) {
  console.error('usage: node debug_panel_test.mjs PAGE-DIR [SCREENSHOT-DIR]');
  process.exit(2);
}

const session = await launch(pageDir);
const page = await session.browser.newPage();
await page.setViewport({ width: 1600, height: 900 });
const problems = [];
page.on('pageerror', (error) => problems.push(String(error)));
let dialogAnswer;
page.on('dialog', (dialog) => dialog.accept(dialogAnswer));
const h = pageHelpers(page);

const kSumLine = 'ADD  R3 R3 R4';
const kNextLine = 'ADDI R1 R1 1';

// What a person sees: the marked line, the status, the register panel.
const seen = () => page.evaluate(() => ({
  stopLine: [...document.querySelectorAll('.cm-stop-line')].map((line) => line.textContent),
  status: document.getElementById('debug-status').textContent,
  registers: Object.fromEntries([...document.querySelectorAll('#registers .register')].map((row) =>
    [row.dataset.name, { value: row.querySelector('.value').textContent, changed: row.classList.contains('changed') }])),
}));
const waitSeen = (test, what, timeout = 20000) => page.waitForFunction(test, { polling: 50, timeout })
  .catch(async () => { throw new Error(`${what}; seen ${JSON.stringify(await seen())}`); });
const stoppedAt = (needle) => waitSeen(`document.body.dataset.debug === 'stopped' &&
  [...document.querySelectorAll('.cm-stop-line')].some((line) => line.textContent.includes(${JSON.stringify(needle)}))`,
  `no stop marked at "${needle}"`);
const register = (name, value) => waitSeen(`document.querySelector('#registers [data-name="${name}"] .value')?.textContent === '${value}'`,
  `${name} is not ${value}`);

// Clicks the breakpoint gutter level with the editor's line that holds `needle`.
async function clickGutter(needle) {
  const lines = await page.$$('.cm-line');
  for (const line of lines) {
    if (!(await line.evaluate((e, n) => e.textContent.includes(n), needle))) continue;
    const box = await line.boundingBox();
    const gutter = await (await page.$('.cm-breakpoint-gutter')).boundingBox();
    await page.mouse.click(gutter.x + gutter.width / 2, box.y + box.height / 2);
    return;
  }
  throw new Error(`no line "${needle}" in the editor`);
}
const click = (id) => page.click(`#${id}`);

let beforeStep;
const cases = [
  ['a click in the gutter sets a breakpoint on the line', async () => {
    await h.ready(session.address);
    await h.openFile('sum.s');
    await page.click('[data-tab="screen"]');
    expect((await h.shown('#debug-status')).startsWith('Not debugging'), 'the status does not say that nothing is debugged');
    await clickGutter(kSumLine);
    const dots = await page.$$eval('.cm-breakpoint-gutter .cm-breakpoint', (dots) => dots.length);
    expect(dots === 1, `${dots} breakpoints shown after one click`);
  }],
  ['Continue stops at the breakpoint, the line marked and R03 in the panel', async () => {
    await click('debug-continue');
    await stoppedAt(kSumLine);
    await register('R03', '$00000000');
    const now = await seen();
    expect(now.stopLine.length === 1, `${now.stopLine.length} lines marked`);
    expect(/^Stopped at sum\.s:16: /.test(now.status), `status "${now.status}"`);
    expect(now.registers.R04.value === '$00000003', `R04 holds ${now.registers.R04.value}, not the first word`);
    beforeStep = now.registers;
  }],
  ['the page at a stop, photographed', async () => {
    if (!shotDir) return;
    await page.screenshot({ path: path.join(shotDir, 'debug-1600x900.png') });
    await page.setViewport({ width: 1024, height: 768 });
    await page.screenshot({ path: path.join(shotDir, 'debug-1024x768.png') });
    await page.setViewport({ width: 1600, height: 900 });
  }],
  ['Step goes one line on and highlights the register it changed', async () => {
    await click('debug-step');
    await stoppedAt(kNextLine);
    await register('R03', '$00000003');
    const { registers } = await seen();
    expect(registers.R03.changed, 'R03 is not highlighted');
    expect(!registers.R04.changed && !registers.R01.changed, 'registers the step left alone are highlighted');
  }],
  ['Step back brings back the line and every value before the step', async () => {
    await click('debug-step-back');
    await stoppedAt(kSumLine);
    await register('R03', '$00000000');
    const { registers } = await seen();
    const differ = Object.keys(beforeStep).filter((name) => beforeStep[name].value !== registers[name]?.value);
    expect(differ.length === 0, `after the step back ${differ.join(', ')} differ from before the step`);
  }],
  ['Pause stops a loop that never ends, and shows where', async () => {
    dialogAnswer = 'spin.s';
    await click('new-file');
    await page.waitForFunction(() => document.getElementById('current-name').textContent === 'spin.s');
    await h.typeAtEnd('spin: ADDI R1 R1 1\nBEQZ R0 spin\n');
    await h.waitSaved();
    await page.click('[data-tab="screen"]');
    await page.waitForSelector('button.file.main[data-name="spin.s"]');
    await click('debug-continue');
    await waitSeen(`document.body.dataset.debug === 'running'`, 'Continue did not run');
    expect(!(await page.$eval('#debug-pause', (b) => b.disabled)), 'Pause is disabled during a run');
    await click('debug-pause');
    await waitSeen(`document.body.dataset.debug === 'stopped'`, 'Pause did not stop the run');
    const now = await seen();
    expect(/: paused\.$/.test(now.status), `status "${now.status}"`);
    expect(now.stopLine.length === 1 && /ADDI R1 R1 1|BEQZ R0 spin/.test(now.stopLine[0]), `marked ${now.stopLine}`);
    expect(Number.parseInt(now.registers.R01.value.slice(1), 16) > 1000, `R01 is ${now.registers.R01.value} after a run`);
  }],
  ['no script error on the page', async () => {
    expect(problems.length === 0, problems.join('; '));
  }],
];

const failed = await runCases(cases);
await session.close();
process.exit(failed ? 1 : 0);
