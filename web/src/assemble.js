// Assembling the main source: morwen on all the files, its output shown
// once (each located message a link to its line), the status in words
// naming the source, the listings and the code file.
import { parseLocated, describeStatus } from './messages.js';
import { text } from './texts.js';

const $ = (id) => document.getElementById(id);

function baseName(name) {
  return name.replace(/\.[^.]*$/, '') || name;
}

/// Assembles the main source of `page`; the assembly, or null without a
/// main source.
export async function assemble(page) {
  const main = page.workspace.mainSource();
  if (!main) {
    page.notice(text.noMain, true);
    return null;
  }
  const base = baseName(main);
  const names = { main, codeName: base + '.cod', dumpName: base + '.dmp', labelsName: base + '.lbl' };
  $('assemble-status').textContent = text.assembling;
  const started = performance.now();
  const result = await page.programs.run('morwen',
    ['-e', '-w', '-d', names.dumpName, '-l', names.labelsName, main, names.codeName], page.workspace.allFiles());
  const assembly = Object.assign({ status: null, stdout: '', stderr: '', messages: [], files: {} }, names);
  if (result.ok) {
    assembly.status = result.status;
    assembly.stdout = new TextDecoder().decode(result.stdout);
    assembly.stderr = new TextDecoder().decode(result.stderr);
    assembly.messages = parseLocated(assembly.stderr);
    assembly.files = result.files;
    assembly.statusText = text.sourceStatus(main, describeStatus(result.status, assembly.messages));
  } else {
    assembly.statusText = text.sourceStatus(main, text.programStopped(result.error));
  }
  assembly.milliseconds = performance.now() - started;
  page.assembly = assembly;
  renderAssembly(page, assembly);
  showMessagesInEditor(page);
  return assembly;
}

// The assembler's output as it printed it, each line once; a located line
// is a link that opens its file at its line.
function renderOutput(page, assembly) {
  const output = $('stdout');
  output.replaceChildren(document.createTextNode(assembly.stdout));
  const lines = assembly.stderr.split('\n');
  lines.forEach((line, i) => {
    const ending = i < lines.length - 1 ? '\n' : '';
    const [message] = parseLocated(line);
    if (!message) {
      output.append(document.createTextNode(line + ending));
      return;
    }
    const mark = document.createElement(message.line && page.workspace.has(message.file) ? 'a' : 'span');
    mark.className = `message ${message.kind}`;
    mark.textContent = line;
    if (mark.tagName === 'A') {
      mark.href = '#';
      mark.classList.add('located');
      mark.onclick = (event) => {
        event.preventDefault();
        page.openFile(message.file, message.line);
      };
    }
    output.append(mark, document.createTextNode(ending));
  });
}

export function renderAssembly(page, assembly) {
  $('assemble-status').textContent = assembly.statusText;
  $('assemble-status').dataset.status = String(assembly.status);
  renderOutput(page, assembly);
  const textOf = (name) => (assembly.files[name] ? new TextDecoder().decode(assembly.files[name]) : text.nothingYet);
  $('dump').textContent = textOf(assembly.dumpName);
  $('labels').textContent = textOf(assembly.labelsName);
  $('download-code').disabled = !assembly.files[assembly.codeName] || assembly.status !== 1;
}

/// Marks the messages of the last assembly at their lines of the file in view.
export function showMessagesInEditor(page) {
  const messages = (page.assembly && page.assembly.messages) || [];
  const name = page.editor.name;
  page.editor.showMessages(messages.filter((m) => m.file === name && m.line).map((m) => ({
    line: m.line,
    severity: m.kind === 'note' ? 'info' : m.kind,
    text: m.kind + (m.number !== null ? ' ' + m.number : '') + ': ' + m.text,
  })));
}
