// The page's grade form with a tests file, in headless Chromium: a tests
// file chosen as a person chooses it grades the main source as dlx-grade
// does, with the feedback a student reads and the score in the status line.
//
//   node grade_tests_file_test.mjs PAGE-DIR
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, expect, runCases, pageHelpers } from './browser.mjs';

const pageDir = path.resolve(process.argv[2] || '');
const { browser, address, close } = await launch(pageDir);
const page = await browser.newPage();
await page.setViewport({ width: 1600, height: 900 });
const problems = [];
page.on('pageerror', (error) => problems.push(String(error)));
const my = pageHelpers(page);
await my.ready(address);

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dlx-page-tests-'));
async function gradeWith(name, toml) {
  fs.writeFileSync(path.join(folder, name), toml);
  await page.click('button[data-tab="grade"]');
  await (await page.$('#grade-tests')).uploadFile(path.join(folder, name));
  await page.evaluate(() => (document.getElementById('grade-tests-status').textContent = ''));
  await page.click('#grade-with-tests');
  await my.waitFor(() => /points|not graded/.test(document.getElementById('grade-tests-status').textContent), null, 30000);
  return { status: await my.shown('#grade-tests-status'), report: await my.shown('#grade-tests-report') };
}

const kTests = (r3) => `main = "sum.s"\nsteps = 100000\nuntil = "halt"\n\n[[test]]\nname = "sums the table"\npoints = 2\nexpect = { R3 = ${r3} }\n`;

const failed = await runCases([
  ['a tests file grades the main source and the status gives the score', async () => {
    const { status, report } = await gradeWith('sum.toml', kTests(40));
    expect(status === "sum.s: 2 of 2 points with sum.toml.", `status ${JSON.stringify(status)} report ${JSON.stringify(report)}`);
    expect(/sums the table/.test(report) && /passed/.test(report), `feedback ${JSON.stringify(report)}`);
  }],
  ['a failed test shows what was wanted and got', async () => {
    const { status, report } = await gradeWith('wrong.toml', kTests(41));
    expect(status === 'sum.s: 0 of 2 points with wrong.toml.', `status ${JSON.stringify(status)}`);
    expect(/41/.test(report) && /40/.test(report), `feedback ${JSON.stringify(report)}`);
  }],
  ['a broken tests file says where, and grades nothing', async () => {
    const { status, report } = await gradeWith('bad.toml', 'steps = "many"\n');
    expect(status === 'sum.s: not graded with bad.toml: see the message above.', `status ${JSON.stringify(status)}`);
    expect(/^bad\.toml:1:/.test(report), `message ${JSON.stringify(report)}`);
  }],
  ['no error on the page', async () => expect(problems.length === 0, problems.join('\n'))],
]);
fs.rmSync(folder, { recursive: true, force: true });
await close();
process.exit(failed ? 1 : 0);
