// The question a tab asks when its edit of a file stands against a newer
// copy stored by another tab: keep both (this tab's as a copy), or store
// this tab's over the other. Until it is answered, nothing of the file is
// stored, and the edit stays in the editor and the journal.
import { text } from './texts.js';

const $ = (id) => document.getElementById(id);

export function showConflict(page, name, stored) {
  const bar = $('conflict');
  bar.dataset.name = name;
  $('conflict-text').textContent = stored ? text.newerElsewhere(name) : text.deletedElsewhere(name);
  bar.hidden = false;
  const answer = async (choice) => {
    bar.hidden = true;
    const copy = await page.workspace.resolve(name, choice);
    if (copy) page.notice(text.keptBoth(name, copy));
    if (page.workspace.conflicts.size) {
      const [next, nextStored] = page.workspace.conflicts.entries().next().value;
      showConflict(page, next, nextStored);
    }
  };
  $('keep-both').onclick = () => answer('both');
  $('keep-mine').onclick = () => answer('mine');
}
