// The page: the student's files, the editor, assembling, the simulator's
// screen, grading and help, wired together. The parts keep their state in
// the one `page` object they are given.
import { Workspace } from './workspace.js';
import { SourceEditor } from './editor.js';
import { Screen } from './screen.js';
import { Programs } from './programs.js';
import { assemble, showMessagesInEditor } from './assemble.js';
import { run, stop } from './run.js';
import { grade } from './grade.js';
import { gradeWithTests } from './grade_tests.js';
import { renderFileList, newFile, renameFile, deleteFile, uploadFiles, download, restoreExamples } from './file_list.js';
import { showConflict } from './conflicts.js';
import { DebugPanel } from './debug_panel.js';
import { text } from './texts.js';
import examples from './examples.json';

const $ = (id) => document.getElementById(id);

const page = {
  assembly: null,     // the last assembly
  session: null,      // the simulator session on the screen
  sessionArgs: null,  // what it was started with, for Stop
  latin1: new Map(),  // name -> whether the editor shows it byte by byte
  notice(message, isError = false) {
    const line = $('notice');
    line.textContent = message;
    line.classList.toggle('error', isError);
  },
  showTab(name) {
    for (const tab of document.querySelectorAll('[data-tab]')) tab.classList.toggle('active', tab.dataset.tab === name);
    for (const pane of document.querySelectorAll('[data-pane]')) pane.hidden = pane.dataset.pane !== name;
  },
  /// Shows file `name` in the editor, at `line` when given; the file keeps
  /// its editor state and history.
  openFile(name, line) {
    if (!page.workspace.has(name)) return;
    const { text: content, latin1 } = page.workspace.text(name);
    page.latin1.set(name, latin1);
    page.editor.show(name, content);
    $('current-name').textContent = name;
    renderFileList(page);
    showMessagesInEditor(page);
    if (line) page.editor.goToLine(line);
  },
};

page.workspace = new Workspace({
  notice: page.notice,
  saved: (allStored) => (document.body.dataset.saved = allStored ? 'yes' : 'no'),
  listChanged: () => renderFileList(page),
  fileChanged: (name) => {
    if (page.workspace.has(name)) {
      page.editor.replace(name, page.workspace.text(name).text);
    } else if (name === page.editor.name) {
      page.editor.forget(name);
      const next = page.workspace.mainSource() || page.workspace.names()[0];
      if (next) page.openFile(next);
      else page.editor.clear();
    }
  },
  conflict: (name, stored) => showConflict(page, name, stored),
});
page.programs = new Programs('.');
page.editor = new SourceEditor($('editor'), {
  onChange: (name, content) => {
    page.workspace.edit(name, content, page.latin1.get(name));
    page.debug.filesChanged();
  },
  onAssemble: () => assemble(page).then(() => page.showTab('messages')),
  onBreakpoints: (name) => page.debug.breakpointsChanged(name),
});
page.debug = new DebugPanel(page);
page.screen = new Screen($('screen'), (data) => page.session && page.session.keys(data));

async function startPage() {
  document.body.dataset.saved = 'yes';
  page.notice(text.loading);
  const stored = await page.workspace.open(examples);
  renderFileList(page);
  const first = page.workspace.mainSource() || page.workspace.names()[0];
  if (first) page.openFile(first);
  // The editor holds the student's file: it can be typed into from here.
  performance.mark('editable');
  document.body.dataset.editable = 'yes';
  try {
    await page.programs.ready;
  } catch (error) {
    page.notice(text.programsUnavailable(String(error && error.message || error)), true);
  }
  // Ready, unless the start had something else to say.
  if (stored && $('notice').textContent === text.loading) page.notice(text.ready);
  document.body.dataset.ready = 'yes';
  keepForOffline();
}

// Once the page has loaded every file, a service worker keeps them, so
// that the page opens and works without a network from then on.
function keepForOffline() {
  if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
  navigator.serviceWorker.register('service_worker.js').then(
    (registration) => navigator.serviceWorker.ready.then(() => (document.body.dataset.offline = 'yes')),
    (error) => console.warn(text.offlineUnavailable(String(error && error.message || error))));
}

for (const tab of document.querySelectorAll('[data-tab]')) tab.onclick = () => page.showTab(tab.dataset.tab);
$('new-file').onclick = () => newFile(page);
$('rename-file').onclick = () => renameFile(page);
$('delete-file').onclick = () => deleteFile(page);
$('restore-examples').onclick = () => restoreExamples(page, examples);
$('upload-file').onclick = () => $('upload-input').click();
$('upload-input').onchange = (event) => uploadFiles(page, event.target.files).then(() => (event.target.value = ''));
$('download-file').onclick = () => page.editor.name && download(page.editor.name, page.workspace.bytes(page.editor.name));
$('download-code').onclick = () => page.assembly && download(page.assembly.codeName, page.assembly.files[page.assembly.codeName]);
$('main-source').onchange = (event) => event.target.value && page.workspace.chooseMain(event.target.value);
$('assemble').onclick = () => assemble(page).then(() => page.showTab('messages'));
$('run').onclick = () => run(page);
$('stop').onclick = () => stop(page);
$('grade-form').onsubmit = (event) => {
  event.preventDefault();
  grade(page);
};
$('grade-tests-form').onsubmit = (event) => {
  event.preventDefault();
  gradeWithTests(page);
};
document.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey) && !event.defaultPrevented &&
      !$('screen').contains(event.target)) {
    event.preventDefault();
    assemble(page).then(() => page.showTab('messages'));
  }
});
// A tab that is hidden may be frozen or discarded next: store now.
window.addEventListener('pagehide', () => page.workspace.flush());
document.addEventListener('visibilitychange', () => document.visibilityState === 'hidden' && page.workspace.flush());

// For the tests and the benchmark: the page's parts, read as a person sees them.
window.dlxPage = page;

startPage();
