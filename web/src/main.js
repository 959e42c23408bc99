// The page: files, editor, assembling, the simulator's screen, the batch
// form and help, wired together.
import { FileStore } from './storage.js';
import { SourceEditor } from './editor.js';
import { Screen } from './screen.js';
import { Programs } from './programs.js';
import { parseLocated, describeStatus } from './messages.js';
import { text } from './texts.js';
import examples from './examples.json';

const kMaxUpload = 16 * 1024 * 1024;
const kSaveDelayMs = 200;
const $ = (id) => document.getElementById(id);

const store = new FileStore();
const programs = new Programs('.');
const state = {
  current: null,      // the file in the editor
  assembly: null,     // the last assembly: {codeName, labelsName, files, status}
  session: null,
  sessionArgs: null,
  pendingSaves: 0,
  saveTimer: null,
  unstored: new Set(), // files the storage refused since they last changed
};

// --- Files ------------------------------------------------------------------

const utf8 = new TextDecoder('utf-8', { fatal: true });

// Sources are shown as UTF-8 where they are, else byte by byte, so that
// every byte of a file goes back to the programs unchanged.
function decode(bytes) {
  try {
    return { text: utf8.decode(bytes), latin1: false };
  } catch {
    let s = '';
    for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode(...bytes.subarray(i, i + 8192));
    return { text: s, latin1: true };
  }
}

function encode(textValue, latin1) {
  if (!latin1) return new TextEncoder().encode(textValue);
  const bytes = new Uint8Array(textValue.length);
  for (let i = 0; i < textValue.length; i++) {
    const c = textValue.charCodeAt(i);
    bytes[i] = c < 256 ? c : 63;
  }
  return bytes;
}

function notice(message, isError = false) {
  const line = $('notice');
  line.textContent = message;
  line.classList.toggle('error', isError);
}

function updateSaved() {
  document.body.dataset.saved = state.pendingSaves === 0 && !state.saveTimer ? 'yes' : 'no';
}

async function storeFile(name, bytes) {
  state.pendingSaves++;
  updateSaved();
  try {
    await store.put(name, bytes);
    // A file the storage refused before is safe again.
    if (state.unstored.delete(name) && state.unstored.size === 0) notice(text.storedAgain);
  } catch (error) {
    if (store.db) {
      state.unstored.add(name);
      notice(text.storeFailed(name, String(error && error.message || error)), true);
    } else {
      notice(text.storageUnavailable(store.openError), true);
    }
  } finally {
    state.pendingSaves--;
    updateSaved();
  }
}

function allFiles() {
  const files = {};
  for (const name of store.names()) files[name] = store.get(name).bytes;
  return files;
}

function mainSource() {
  const name = store.settings.main;
  return name && store.get(name) ? name : null;
}

function renderFileList() {
  const list = $('file-list');
  list.replaceChildren();
  const main = mainSource();
  for (const name of store.names()) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.textContent = name;
    button.className = 'file';
    button.dataset.name = name;
    if (name === state.current) button.classList.add('current');
    if (name === main) button.classList.add('main');
    button.onclick = () => openFile(name);
    item.append(button);
    list.append(item);
  }
  const select = $('main-source');
  select.replaceChildren();
  for (const name of store.names()) {
    const option = new Option(name, name, false, name === main);
    select.append(option);
  }
}

function openFile(name, line) {
  flushEdits();
  const file = store.get(name);
  if (!file) return;
  state.current = name;
  const decoded = decode(file.bytes);
  state.currentLatin1 = decoded.latin1;
  editor.load(decoded.text);
  $('current-name').textContent = name;
  renderFileList();
  showMessagesInEditor();
  if (line) editor.goToLine(line);
}

function flushEdits() {
  if (!state.saveTimer) return;
  clearTimeout(state.saveTimer);
  state.saveTimer = null;
  storeFile(state.current, encode(editor.text(), state.currentLatin1));
}

function onEdit() {
  if (!state.current) return;
  clearTimeout(state.saveTimer);
  // The memory copy follows at once; the storage after a short pause.
  store.files.set(state.current, { name: state.current, bytes: encode(editor.text(), state.currentLatin1) });
  state.saveTimer = setTimeout(() => {
    state.saveTimer = null;
    storeFile(state.current, store.get(state.current).bytes);
  }, kSaveDelayMs);
  updateSaved();
}

function validName(name) {
  return name && !name.includes('/') && name !== '.' && name !== '..';
}

async function newFile() {
  const name = prompt(text.askNewName);
  if (name === null) return;
  if (!validName(name)) return notice(text.badName, true);
  if (store.get(name)) return notice(text.nameTaken(name), true);
  await storeFile(name, new Uint8Array());
  if (!mainSource()) await store.setSetting('main', name).catch(() => {});
  openFile(name);
}

async function renameFile() {
  const old = state.current;
  if (!old) return;
  const name = prompt(text.askRename(old), old);
  if (name === null || name === old) return;
  if (!validName(name)) return notice(text.badName, true);
  if (store.get(name)) return notice(text.nameTaken(name), true);
  flushEdits();
  const bytes = store.get(old).bytes;
  await storeFile(name, bytes);
  state.unstored.delete(old);
  await store.remove(old).catch(() => {});
  if (store.settings.main === old) await store.setSetting('main', name).catch(() => {});
  openFile(name);
}

async function deleteFile() {
  const name = state.current;
  if (!name || !confirm(text.askDelete(name))) return;
  clearTimeout(state.saveTimer);
  state.saveTimer = null;
  state.unstored.delete(name);
  await store.remove(name).catch((error) => notice(text.storeFailed(name, String(error)), true));
  const next = store.names()[0];
  state.current = null;
  if (next) openFile(next);
  else {
    editor.load('');
    renderFileList();
  }
}

async function uploadFiles(fileList) {
  for (const file of fileList) {
    if (file.size > kMaxUpload) {
      notice(text.uploadTooLarge(file.name, file.size), true);
      continue;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    await storeFile(file.name, bytes);
    if (!mainSource()) await store.setSetting('main', file.name).catch(() => {});
    openFile(file.name);
  }
}

function download(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// --- Assembling -------------------------------------------------------------

function baseName(name) {
  return name.replace(/\.[^.]*$/, '') || name;
}

function showMessagesInEditor() {
  const messages = (state.assembly && state.assembly.messages) || [];
  editor.showMessages(messages.filter((m) => m.file === state.current && m.line).map((m) => ({
    line: m.line,
    severity: m.kind === 'note' ? 'info' : m.kind,
    text: m.kind + (m.number !== null ? ' ' + m.number : '') + ': ' + m.text,
  })));
}

function renderMessages(assembly) {
  $('assemble-status').textContent = assembly.statusText;
  $('assemble-status').dataset.status = String(assembly.status);
  $('stdout').textContent = assembly.stdout;
  const list = $('messages');
  list.replaceChildren();
  for (const message of assembly.messages) {
    const item = document.createElement('li');
    item.className = message.kind;
    if (message.line && store.get(message.file)) {
      const link = document.createElement('a');
      link.href = '#';
      link.className = 'located';
      link.textContent = message.raw;
      link.onclick = (event) => {
        event.preventDefault();
        openFile(message.file, message.line);
      };
      item.append(link);
    } else {
      item.textContent = message.raw;
    }
    list.append(item);
  }
  const textOf = (name) => (assembly.files[name] ? new TextDecoder().decode(assembly.files[name]) : text.nothingYet);
  $('dump').textContent = textOf(assembly.dumpName);
  $('labels').textContent = textOf(assembly.labelsName);
  $('download-code').disabled = !assembly.files[assembly.codeName] || assembly.status !== 1;
}

async function assemble() {
  flushEdits();
  const main = mainSource();
  if (!main) {
    notice(text.noMain, true);
    return null;
  }
  const base = baseName(main);
  const names = { codeName: base + '.cod', dumpName: base + '.dmp', labelsName: base + '.lbl' };
  $('assemble-status').textContent = text.assembling;
  const started = performance.now();
  const result = await programs.run('morwen',
    ['-e', '-w', '-d', names.dumpName, '-l', names.labelsName, main, names.codeName], allFiles());
  const assembly = Object.assign({ status: null, stdout: '', messages: [], files: {} }, names);
  if (result.ok) {
    const stderr = new TextDecoder().decode(result.stderr);
    assembly.status = result.status;
    assembly.stdout = new TextDecoder().decode(result.stdout) + stderr;
    assembly.messages = parseLocated(stderr);
    assembly.files = result.files;
    assembly.statusText = describeStatus(result.status, assembly.messages);
  } else {
    assembly.statusText = text.programStopped(result.error);
  }
  assembly.milliseconds = performance.now() - started;
  state.assembly = assembly;
  renderMessages(assembly);
  showMessagesInEditor();
  return assembly;
}

// --- Running ----------------------------------------------------------------

function showTab(name) {
  for (const tab of document.querySelectorAll('[data-tab]')) tab.classList.toggle('active', tab.dataset.tab === name);
  for (const pane of document.querySelectorAll('[data-pane]')) pane.hidden = pane.dataset.pane !== name;
}

async function startSession(args, files) {
  if (state.session) state.session.stop();
  screen.clear();
  const session = await programs.session({
    output: (bytes) => screen.write(bytes),
    ended: (status) => {
      screen.write(text.sessionEnded(status));
      document.body.dataset.session = 'ended';
    },
    failed: (why) => {
      screen.write(text.sessionFailed(why));
      document.body.dataset.session = 'ended';
    },
  });
  state.session = session;
  state.sessionArgs = { args, files };
  session.start(args, files);
  document.body.dataset.session = 'running';
  showTab('screen');
  screen.focus();
}

async function run() {
  const assembly = await assemble();
  if (!assembly) return;
  if (assembly.status !== 1) {
    showTab('messages');
    notice(text.noCodeFile, true);
    return;
  }
  const files = Object.assign(allFiles(), { [assembly.codeName]: assembly.files[assembly.codeName] });
  await startSession([assembly.codeName], files);
}

function stop() {
  if (!state.sessionArgs) return;
  if (state.session) state.session.stop();
  state.session = null;
  const { args, files } = state.sessionArgs;
  startSession(args, files).then(() => screen.write(text.sessionStopped));
}

// --- Grading ----------------------------------------------------------------

function lines(value) {
  return value.split(/[\n,]/).map((s) => s.trim()).filter(Boolean);
}

async function grade(event) {
  if (event) event.preventDefault();
  const assembly = await assemble();
  if (!assembly || assembly.status !== 1) {
    $('grade-status').textContent = text.noCodeFile;
    return;
  }
  const args = ['--run'];
  const steps = $('grade-steps').value.trim();
  const until = $('grade-until').value.trim();
  if (steps) args.push('--steps', steps);
  if (until) args.push('--until', until);
  for (const dump of lines($('grade-dump').value)) args.push('--dump', dump);
  for (const expect of lines($('grade-expect').value)) args.push('--expect', expect);
  const files = Object.assign(allFiles(), assembly.files);
  if (assembly.files[assembly.labelsName]) args.push('--labels', assembly.labelsName);
  args.push(assembly.codeName);
  $('grade-status').textContent = text.grading;
  const [textRun, jsonRun] = await Promise.all([
    programs.run('tirrel', args.concat(['--report', 'text']), files),
    programs.run('tirrel', args.concat(['--report', 'json']), files),
  ]);
  const show = (run) => (run.ok ? new TextDecoder().decode(run.stdout) + new TextDecoder().decode(run.stderr)
    : text.programStopped(run.error));
  $('grade-text').textContent = show(textRun);
  $('grade-json').textContent = jsonRun.ok && jsonRun.stdout.length ? new TextDecoder().decode(jsonRun.stdout) : text.noJson;
  $('grade-status').textContent = textRun.ok ? text.gradeStatus(textRun.status) : '';
  $('grade-status').dataset.status = textRun.ok ? String(textRun.status) : '';
}

// --- Start ------------------------------------------------------------------

const editor = new SourceEditor($('editor'), { onChange: onEdit, onAssemble: () => assemble() });
const screen = new Screen($('screen'), (data) => state.session && state.session.keys(data));

async function seedExamples() {
  for (const [name, content] of Object.entries(examples)) await storeFile(name, new TextEncoder().encode(content));
  await store.setSetting('main', 'sum.s').catch(() => {});
  await store.setSetting('seeded', true).catch(() => {});
}

async function startPage() {
  updateSaved();
  notice(text.loading);
  const stored = await store.open();
  if (!stored) notice(text.storageUnavailable(store.openError), true);
  if (!store.settings.seeded) await seedExamples();
  renderFileList();
  const first = mainSource() || store.names()[0];
  if (first) openFile(first);
  await programs.modules;
  if (stored) notice(text.ready);
  document.body.dataset.ready = 'yes';
}

for (const tab of document.querySelectorAll('[data-tab]')) tab.onclick = () => showTab(tab.dataset.tab);
$('new-file').onclick = newFile;
$('rename-file').onclick = renameFile;
$('delete-file').onclick = deleteFile;
$('upload-file').onclick = () => $('upload-input').click();
$('upload-input').onchange = (event) => uploadFiles(event.target.files).then(() => (event.target.value = ''));
$('download-file').onclick = () => state.current && (flushEdits(), download(state.current, store.get(state.current).bytes));
$('download-code').onclick = () => state.assembly && download(state.assembly.codeName, state.assembly.files[state.assembly.codeName]);
$('main-source').onchange = (event) => store.setSetting('main', event.target.value).catch(() => {}).then(renderFileList);
$('assemble').onclick = () => assemble().then(() => showTab('messages'));
$('run').onclick = run;
$('stop').onclick = stop;
$('grade-form').onsubmit = grade;
document.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey) && !event.defaultPrevented &&
      !$('screen').contains(event.target)) {
    event.preventDefault();
    assemble().then(() => showTab('messages'));
  }
});
window.addEventListener('pagehide', flushEdits);
document.addEventListener('visibilitychange', () => document.visibilityState === 'hidden' && flushEdits());

// For the tests and the benchmark: the page's parts, read as a person sees them.
window.dlxPage = { state, editor, screen, programs, store, assemble, run, stop, showTab };

startPage();
