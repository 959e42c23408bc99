// The student's files: the memory copies, the main source, storing each
// edit a moment after it is made, and keeping tabs and crashes from losing
// one. No page elements here; the page hears of changes through `events`:
//   notice(text, isError)      a line for the user
//   saved(allStored)           whether every edit has reached the storage
//   fileChanged(name)          another tab changed or deleted `name`
//   listChanged()              names or the main source changed
//   conflict(name, stored)     an edit of this tab stands against a newer
//                              stored copy (null: deleted meanwhile)
import { FileStore, NewerStored } from './storage.js';
import { TabSync } from './tab_sync.js';
import { decode, encode, sameBytes, copyName, isSource } from './file_text.js';
import { text } from './texts.js';

const kSaveDelayMs = 200;

export class Workspace {
  constructor(events) {
    this.events = events;
    this.store = new FileStore();
    this.sync = new TabSync((message) => this.heard(message));
    this.dirty = new Set();      // names with edits not yet stored
    this.timers = new Map();     // name -> timer of its coming store
    this.chains = new Map();     // name -> the store in progress
    this.conflicts = new Map();  // name -> the newer stored record (or null)
    this.unstored = new Set();   // names the storage refused since they changed
    this.pending = 0;
  }

  /// Opens the storage, seeds the examples on a first visit and brings
  /// back the edits of tabs that ended before storing them.
  async open(examples) {
    const stored = await this.store.open();
    if (!stored) this.events.notice(text.storageUnavailable(this.store.openError), true);
    if (!this.store.settings.seeded) await this.seed(examples);
    const recovered = await this.recover();
    if (recovered.length) this.events.notice(text.recovered(recovered));
    return stored;
  }

  async seed(examples) {
    for (const [name, content] of Object.entries(examples)) {
      if (!this.store.get(name)) await this.create(name, new TextEncoder().encode(content)).catch(() => {});
    }
    if (!this.mainSource()) await this.setSetting('main', 'sum.s');
    await this.setSetting('seeded', true);
  }

  async recover() {
    const names = [];
    for (const entry of await this.sync.orphans()) {
      const bytes = encode(entry.text, entry.latin1);
      const stored = this.store.get(entry.name);
      if (stored && sameBytes(stored.bytes, bytes)) continue;
      const storedRevision = stored ? stored.revision : null;
      if (storedRevision === entry.revision) {
        this.store.files.set(entry.name, { name: entry.name, bytes, revision: storedRevision });
        this.dirty.add(entry.name);
        await this.storeNow(entry.name);
        names.push(entry.name);
      } else {
        const copy = copyName(entry.name, (n) => this.store.get(n));
        await this.create(copy, bytes).catch(() => {});
        names.push(copy);
      }
    }
    return names;
  }

  // --- Reading -------------------------------------------------------------

  names() {
    return this.store.names();
  }

  has(name) {
    return Boolean(this.store.get(name));
  }

  bytes(name) {
    const file = this.store.get(name);
    return file ? file.bytes : null;
  }

  /// {text, latin1} of `name`.
  text(name) {
    return decode(this.bytes(name) || new Uint8Array());
  }

  /// Every file, {name: bytes}, as the programs get them.
  allFiles() {
    const files = {};
    for (const name of this.names()) files[name] = this.bytes(name);
    return files;
  }

  mainSource() {
    const name = this.store.settings.main;
    return name && this.has(name) ? name : null;
  }

  // --- Changing ------------------------------------------------------------

  /// An edit in the editor: kept in memory and the journal at once, stored
  /// a moment later.
  edit(name, textValue, latin1) {
    const file = this.store.get(name);
    if (!file) return;
    this.store.files.set(name, { name, bytes: encode(textValue, latin1), revision: file.revision });
    this.dirty.add(name);
    this.sync.journal(name, file.revision, textValue, latin1);
    clearTimeout(this.timers.get(name));
    this.timers.set(name, setTimeout(() => this.storeNow(name), kSaveDelayMs));
    this.reportSaved();
  }

  /// Stores every edit now; resolves once they are stored or refused.
  flush() {
    return Promise.all([...this.dirty].map((name) => this.storeNow(name)));
  }

  /// A new file (rejects when the name is taken in the storage).
  async create(name, bytes) {
    this.dirty.add(name);
    this.store.files.set(name, { name, bytes, revision: null });
    await this.storeNow(name);
    this.events.listChanged();
  }

  /// Puts `bytes` into `name`, a new file or one there is.
  async write(name, bytes) {
    const file = this.store.get(name);
    if (!file) return this.create(name, bytes);
    this.store.files.set(name, { name, bytes, revision: file.revision });
    this.dirty.add(name);
    await this.storeNow(name);
  }

  async rename(old, name) {
    await this.storeNow(old);
    const bytes = this.bytes(old);
    await this.create(name, bytes);
    await this.remove(old);
    if (this.store.settings.main === old) await this.setSetting('main', name);
  }

  async remove(name) {
    clearTimeout(this.timers.get(name));
    this.timers.delete(name);
    this.dirty.delete(name);
    this.unstored.delete(name);
    this.conflicts.delete(name);
    this.sync.forget(name);
    if (this.store.settings.main === name) {
      await this.setSetting('main', null);
      await this.setSetting('mainChosen', false);
    }
    await this.store.remove(name).catch((error) => this.storageError(name, error));
    this.sync.tell({ type: 'file', name });
    this.events.listChanged();
    this.reportSaved();
  }

  /// The user chose the main source: it stays until the user chooses again.
  async chooseMain(name) {
    await this.setSetting('main', name);
    await this.setSetting('mainChosen', true);
  }

  /// A new source made or uploaded becomes the main source, unless the
  /// user chose one.
  async offerMain(name) {
    if (!isSource(name) || (this.store.settings.mainChosen && this.mainSource())) return;
    await this.setSetting('main', name);
  }

  async setSetting(key, value) {
    await this.store.setSetting(key, value).catch(() => {});
    this.sync.tell({ type: 'setting', key });
    this.events.listChanged();
  }

  /// The examples that were deleted or differ from their originals.
  changedExamples(examples) {
    const missing = [];
    const edited = [];
    for (const [name, content] of Object.entries(examples)) {
      const bytes = new TextEncoder().encode(content);
      if (!this.has(name)) missing.push(name);
      else if (!sameBytes(this.bytes(name), bytes)) edited.push(name);
    }
    return { missing, edited };
  }

  /// Puts the examples `names` back as they came.
  async restore(examples, names) {
    for (const name of names) {
      const bytes = new TextEncoder().encode(examples[name]);
      clearTimeout(this.timers.get(name));
      this.timers.delete(name);
      this.conflicts.delete(name);
      this.store.files.set(name, { name, bytes, revision: this.store.get(name)?.revision ?? null });
      this.dirty.add(name);
      this.sync.forget(name);
      // Restoring is the user's choice over whatever another tab stored.
      const stored = await this.store.read(name).catch(() => null);
      this.store.get(name).revision = stored ? stored.revision : null;
      await this.storeNow(name);
      this.events.fileChanged(name);
    }
    if (!this.mainSource()) await this.setSetting('main', 'sum.s');
    this.events.listChanged();
  }

  // --- Storing -------------------------------------------------------------

  /// Stores `name` now; one store of a file at a time, in order.
  storeNow(name) {
    clearTimeout(this.timers.get(name));
    this.timers.delete(name);
    this.pending++;
    const next = (this.chains.get(name) || Promise.resolve()).then(() => this.storeOnce(name)).finally(() => {
      this.pending--;
      this.reportSaved();
    });
    this.chains.set(name, next);
    this.reportSaved();
    return next;
  }

  async storeOnce(name) {
    const file = this.store.get(name);
    if (!file || !this.dirty.has(name) || this.conflicts.has(name)) return;
    const bytes = file.bytes;
    try {
      await this.store.put(name, bytes, file.revision);
      if (this.bytes(name) === bytes) {
        this.dirty.delete(name);
        this.sync.forget(name);
      }
      this.sync.tell({ type: 'file', name });
      if (this.unstored.delete(name) && this.unstored.size === 0) this.events.notice(text.storedAgain);
    } catch (error) {
      if (error instanceof NewerStored) this.standsAgainst(name, error.stored);
      else this.storageError(name, error);
    }
  }

  storageError(name, error) {
    if (this.store.db) {
      this.unstored.add(name);
      this.events.notice(text.storeFailed(name, String(error && error.message || error)), true);
    } else {
      this.events.notice(text.storageUnavailable(this.store.openError), true);
    }
  }

  allStored() {
    return this.pending === 0 && this.timers.size === 0;
  }

  reportSaved() {
    this.events.saved(this.allStored());
  }

  // --- Other tabs ----------------------------------------------------------

  standsAgainst(name, stored) {
    this.conflicts.set(name, stored);
    this.events.conflict(name, stored);
  }

  /// The user's answer to a conflict: 'mine' stores this tab's version over
  /// the other; 'both' keeps this tab's as a copy and shows the other's.
  async resolve(name, choice) {
    if (!this.conflicts.has(name)) return null;
    const stored = this.conflicts.get(name);
    this.conflicts.delete(name);
    const mine = this.store.get(name);
    if (choice === 'mine' || !stored) {
      mine.revision = stored ? stored.revision : null;
      await this.storeNow(name);
      return null;
    }
    const copy = copyName(name, (n) => this.has(n));
    await this.create(copy, mine.bytes);
    this.dirty.delete(name);
    this.sync.forget(name);
    this.store.files.set(name, stored);
    this.events.fileChanged(name);
    this.events.listChanged();
    return copy;
  }

  async heard(message) {
    if (message.type === 'setting') {
      this.store.settings[message.key] = await this.store.readSetting(message.key).catch(() => undefined);
      this.events.listChanged();
      return;
    }
    const name = message.name;
    const stored = await this.store.read(name).catch(() => null);
    const mine = this.store.get(name);
    if (this.dirty.has(name) || this.conflicts.has(name)) {
      // This tab's edit is not stored: it must not go over the other's.
      const mineRevision = mine ? mine.revision : null;
      if ((stored ? stored.revision : null) !== mineRevision || this.conflicts.has(name)) {
        this.standsAgainst(name, stored);
      }
      return;
    }
    if (stored && (!mine || mine.revision !== stored.revision || !sameBytes(mine.bytes, stored.bytes))) {
      this.store.files.set(name, stored);
      this.events.fileChanged(name);
    } else if (!stored && mine) {
      this.store.files.delete(name);
      this.events.fileChanged(name);
    }
    this.events.listChanged();
  }
}
