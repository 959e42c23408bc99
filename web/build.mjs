// Builds the page into a folder: the bundle of the page's modules, the
// workers, the two WebAssembly programs, the style sheets and index.html
// with the help taken from the manual pages (rendered by groff).
//
//   node build.mjs --programs DIR --out DIR
//
// DIR of --programs holds morwen.js, morwen.wasm, tirrel.js, tirrel.wasm,
// morwen-lsp.js, morwen-lsp.wasm, tirrel-dap.js, tirrel-dap.wasm,
// dlx-grade.js and dlx-grade.wasm from the browser build, and page_tables.js, which the browser build writes
// from the C++ tables.
import { build } from 'esbuild';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { iconPng } from './icons.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.dirname(here);

function option(name) {
  const at = process.argv.indexOf(name);
  if (at < 0 || at + 1 >= process.argv.length) throw new Error(`${name} DIR is missing`);
  return path.resolve(process.argv[at + 1]);
}

const programs = option('--programs');
const out = option('--out');
fs.mkdirSync(out, { recursive: true });

// The examples the page holds on a first visit: the sources and includes.
function examples() {
  const folder = path.join(root, 'examples');
  const files = {};
  for (const name of fs.readdirSync(folder).sort()) {
    if (/\.(s|inc)$/.test(name)) files[name] = fs.readFileSync(path.join(folder, name), 'latin1');
  }
  return files;
}

// --- Help from the manual pages ----------------------------------------------------

function escapeHtml(s) {
  return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// Every page of man/, named NAME.SECTION.
const manFolder = path.join(root, 'man');
const manPages = fs.readdirSync(manFolder).filter((name) => /^[a-z0-9-]+\.[1-8]$/.test(name)).sort();

// A page as plain text, as man shows it on a terminal without highlighting.
function rendered(page) {
  const result = spawnSync('groff', ['-man', '-Tutf8', '-P-cbou', path.join(manFolder, page)],
    { encoding: 'utf8' });
  if (result.error || result.status !== 0) {
    throw new Error(`groff cannot render man/${page}: ${result.error ? result.error.message : result.stderr}`);
  }
  return result.stdout;
}

// The instruction table of morwen(1): the example block after
// ".SS Instructions", one row a line under a line of column titles.
function instructionTable() {
  const lines = fs.readFileSync(path.join(manFolder, 'morwen.1'), 'utf8').split('\n');
  let at = lines.indexOf('.SS Instructions');
  if (at < 0) throw new Error('man/morwen.1 has no ".SS Instructions"');
  while (at < lines.length && lines[at] !== '.EX') at++;
  const rows = [];
  for (let i = at + 2; i < lines.length && lines[i] !== '.EE'; i++) {
    const row = /^(\S+(?: +\S+)*?) +([IR]) +(\$[0-9A-F]{2}) +(\d) +(.*)$/.exec(lines[i].replace(/\\-/g, '-'));
    if (!row) throw new Error(`not a row of the instruction table: ${lines[i]}`);
    rows.push(row.slice(1).map((cell, n) => (n === 0 ? cell.replace(/ +/g, ' ') : cell)));
  }
  const head = ['Instruction', 'Form', 'Code', 'Bus accesses', 'What it does'].map((c) => `<th>${c}</th>`).join('');
  const cell = (c, n) => `<td>${n === 0 ? '<code>' + escapeHtml(c) + '</code>' : escapeHtml(c)}</td>`;
  const body = rows.map((r) => '<tr>' + r.map(cell).join('') + '</tr>');
  return `<table><thead><tr>${head}</tr></thead><tbody>${body.join('\n')}</tbody></table>`;
}

// The section COMMANDS of tirrel(1), as the page shows it.
function commandSection() {
  const text = rendered('tirrel.1');
  const start = text.indexOf('\nCOMMANDS\n');
  if (start < 0) throw new Error('man/tirrel.1 has no COMMANDS');
  const end = text.slice(start + 10).search(/\n[A-Z][A-Z ]+\n/);
  return `<pre>${escapeHtml(text.slice(start + 10, end < 0 ? undefined : start + 10 + end))}</pre>`;
}

// Each page beside the page as NAME.SECTION.txt, with a link to it.
function manualLinks() {
  return manPages.map((page) => {
    fs.writeFileSync(path.join(out, page + '.txt'), rendered(page));
    const [name, section] = page.split('.');
    return `<a href="${page}.txt" target="_blank">${name}(${section})</a>`;
  }).join(', ');
}

const page = fs.readFileSync(path.join(here, 'src', 'index.html'), 'utf8')
  .replace('<!-- manual pages -->', manualLinks())
  .replace('<!-- instruction table -->', instructionTable())
  .replace('<!-- command table -->', commandSection());
fs.writeFileSync(path.join(out, 'index.html'), page);
fs.copyFileSync(path.join(root, 'README.md'), path.join(out, 'README.md'));

// --- The bundle -----------------------------------------------------------------

await build({
  entryPoints: [path.join(here, 'src', 'main.js')],
  bundle: true,
  format: 'esm',
  minify: true,
  target: ['chrome100', 'firefox100', 'safari15'],
  outfile: path.join(out, 'page.js'),
  plugins: [{
    name: 'examples',
    setup(b) {
      b.onResolve({ filter: /examples\.json$/ }, () => ({ path: 'examples', namespace: 'examples' }));
      b.onLoad({ filter: /.*/, namespace: 'examples' }, () => ({ contents: JSON.stringify(examples()), loader: 'json' }));
    },
  }, {
    // The tables made from the programs' C++ tables by the browser build.
    name: 'page tables',
    setup(b) {
      b.onResolve({ filter: /^\.\/page_tables\.js$/ }, () => ({ path: path.join(programs, 'page_tables.js') }));
    },
  }],
  logLevel: 'warning',
});

await build({
  entryPoints: [path.join(here, 'src', 'style.css')],
  bundle: true,
  minify: true,
  outfile: path.join(out, 'page.css'),
  logLevel: 'warning',
});

// The workers stay classic scripts beside the programs they load.
for (const name of ['program_run.js', 'tool_worker.js', 'session_worker.js', 'lsp_worker.js', 'dap_worker.js']) {
  fs.copyFileSync(path.join(here, 'src', name), path.join(out, name));
}
for (const name of ['morwen.js', 'morwen.wasm', 'tirrel.js', 'tirrel.wasm', 'morwen-lsp.js', 'morwen-lsp.wasm',
  'tirrel-dap.js', 'tirrel-dap.wasm', 'dlx-grade.js', 'dlx-grade.wasm']) {
  fs.copyFileSync(path.join(programs, name), path.join(out, name));
}

// --- Offline use and installing -------------------------------------------------

// The app's manifest and icons, then the service worker with this build's
// files and a version made from their contents, so that a new build
// replaces the copy a browser keeps.
for (const name of ['manifest.webmanifest', 'icon.svg']) fs.copyFileSync(path.join(here, 'src', name), path.join(out, name));
for (const size of [192, 512]) fs.writeFileSync(path.join(out, `icon-${size}.png`), iconPng(size));
// The files a visit loads; the help's pages and the language server are
// kept once they are first asked for.
const kept = ['page.js', 'page.css', 'program_run.js', 'tool_worker.js', 'session_worker.js', 'morwen.js', 'morwen.wasm',
  'tirrel.js', 'tirrel.wasm', 'dlx-grade.js', 'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png'];
const version = crypto.createHash('sha256');
for (const name of ['index.html', ...kept]) version.update(name).update(fs.readFileSync(path.join(out, name)));
fs.writeFileSync(path.join(out, 'service_worker.js'), fs.readFileSync(path.join(here, 'src', 'service_worker.js'), 'utf8')
  .replace('DLX_PAGE_VERSION', JSON.stringify(version.digest('hex').slice(0, 16)))
  .replace('DLX_PAGE_FILES', JSON.stringify(['./', ...kept])));
