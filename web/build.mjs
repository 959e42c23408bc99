// Builds the page into a folder: the bundle of the page's modules, the
// workers, the two WebAssembly programs, the style sheets and index.html
// with the help taken from the README.
//
//   node build.mjs --programs DIR --out DIR
//
// DIR of --programs holds morwen.js, morwen.wasm, tirrel.js and
// tirrel.wasm from the browser build.
import { build } from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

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

// --- Help from the README: its instruction and command tables -----------------

function escapeHtml(s) {
  return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function inline(s) {
  return escapeHtml(s).replace(/`([^`]*)`/g, '<code>$1</code>');
}

// The first table after the heading `heading` as HTML.
function readmeTable(readme, heading) {
  const start = readme.indexOf('\n' + heading + '\n');
  if (start < 0) throw new Error(`README has no "${heading}"`);
  const rows = [];
  for (const line of readme.slice(start).split('\n').slice(2)) {
    if (line.startsWith('|')) rows.push(line);
    else if (rows.length) break;
  }
  const cells = (row) => row.slice(1, -1).split(' | ').map((c) => c.trim());
  const head = cells(rows[0]).map((c) => `<th>${inline(c)}</th>`).join('');
  const body = rows.slice(2).map((r) => '<tr>' + cells(r).map((c) => `<td>${inline(c)}</td>`).join('') + '</tr>');
  return `<table><thead><tr>${head}</tr></thead><tbody>${body.join('\n')}</tbody></table>`;
}

const readme = fs.readFileSync(path.join(root, 'README.md'), 'utf8');
const page = fs.readFileSync(path.join(here, 'src', 'index.html'), 'utf8')
  .replace('<!-- instruction table -->', readmeTable(readme, '## The instruction set'))
  .replace('<!-- command table -->', readmeTable(readme, '### Commands'));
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
for (const name of ['program_run.js', 'tool_worker.js', 'session_worker.js']) {
  fs.copyFileSync(path.join(here, 'src', name), path.join(out, name));
}
for (const name of ['morwen.js', 'morwen.wasm', 'tirrel.js', 'tirrel.wasm']) {
  fs.copyFileSync(path.join(programs, name), path.join(out, name));
}
