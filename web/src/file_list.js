// The file list and the main source beside the editor, and the file
// buttons: New, Rename, Delete, Upload, Download, Restore the examples.
import { text } from './texts.js';

const $ = (id) => document.getElementById(id);
const kMaxUpload = 16 * 1024 * 1024;

export function renderFileList(page) {
  const { workspace } = page;
  const main = workspace.mainSource();
  const list = $('file-list');
  list.replaceChildren();
  for (const name of workspace.names()) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.textContent = name;
    button.className = 'file';
    button.dataset.name = name;
    if (name === page.editor.name) button.classList.add('current');
    if (name === main) button.classList.add('main');
    button.onclick = () => page.openFile(name);
    item.append(button);
    list.append(item);
  }
  // The choice shows the real main source, or that there is none.
  const select = $('main-source');
  select.replaceChildren();
  if (!main) select.append(new Option(text.noMainChosen, '', true, true));
  for (const name of workspace.names()) select.append(new Option(name, name, false, name === main));
  select.value = main || '';
}

function validName(name) {
  return name && !name.includes('/') && name !== '.' && name !== '..';
}

// A name the user typed for a new file, or null (a notice says why).
function askName(page, question, suggestion) {
  const name = prompt(question, suggestion);
  if (name === null || name === suggestion) return null;
  if (!validName(name)) return page.notice(text.badName, true), null;
  if (page.workspace.has(name)) return page.notice(text.nameTaken(name), true), null;
  return name;
}

export async function newFile(page) {
  const name = askName(page, text.askNewName);
  if (!name) return;
  await page.workspace.create(name, new Uint8Array());
  await page.workspace.offerMain(name);
  page.openFile(name);
}

export async function renameFile(page) {
  const old = page.editor.name;
  if (!old) return;
  const name = askName(page, text.askRename(old), old);
  if (!name) return;
  page.editor.forget(old, name);
  await page.workspace.rename(old, name);
  page.openFile(name);
}

export async function deleteFile(page) {
  const name = page.editor.name;
  if (!name || !confirm(text.askDelete(name))) return;
  page.editor.forget(name);
  await page.workspace.remove(name);
  const next = page.workspace.mainSource() || page.workspace.names()[0];
  if (next) page.openFile(next);
  else page.editor.clear();
  renderFileList(page);
}

export async function uploadFiles(page, fileList) {
  for (const file of fileList) {
    if (file.size > kMaxUpload) {
      page.notice(text.uploadTooLarge(file.name, file.size), true);
      continue;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    await page.workspace.write(file.name, bytes);
    page.editor.replace(file.name, page.workspace.text(file.name).text);
    await page.workspace.offerMain(file.name);
    page.openFile(file.name);
  }
}

export function download(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

/// Brings back every example that was deleted or changed, asking before
/// it replaces a change.
export async function restoreExamples(page, examples) {
  const { missing, edited } = page.workspace.changedExamples(examples);
  const names = [...missing];
  if (edited.length && confirm(text.askRestore(edited))) names.push(...edited);
  await page.workspace.restore(examples, names.sort());
  if (!page.editor.name && names.length) page.openFile(page.workspace.mainSource() || names[0]);
  page.notice(text.restored(names.sort()));
}
