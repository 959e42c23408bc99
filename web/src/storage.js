// The files of the page, kept in the browser's IndexedDB so that a reload,
// a crash of the simulator or a closed tab loses nothing. Every file is
// also held in memory; when the storage cannot be used, the page goes on
// with the memory copy and says so.
//
// Each stored file carries a revision that grows with every store. A tab
// stores a file only over the revision its copy was made from, so that an
// edit made on an older copy (in another tab, or before a crash) never
// replaces a newer one unnoticed.
const kDatabase = 'dlx-toolchain';
const kVersion = 1;

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

function openDatabase() {
  return new Promise((resolve, reject) => {
    if (typeof indexedDB === 'undefined') {
      reject(new Error('no IndexedDB'));
      return;
    }
    const open = indexedDB.open(kDatabase, kVersion);
    open.onupgradeneeded = () => {
      open.result.createObjectStore('files', { keyPath: 'name' });
      open.result.createObjectStore('settings');
    };
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
}

function finished(tx) {
  return new Promise((resolve, reject) => {
    tx.oncomplete = resolve;
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error || new Error('aborted'));
  });
}

/// Thrown by put when the stored file is newer than the copy it was made from.
export class NewerStored extends Error {
  constructor(name, stored) {
    super(`"${name}" was stored by another tab`);
    this.stored = stored; // the stored record, or null when it was deleted
  }
}

export class FileStore {
  constructor() {
    this.db = null;
    this.files = new Map(); // name -> {name, bytes: Uint8Array, revision}
    this.settings = {};
  }

  /// Opens the storage and reads every file; false when it cannot be used.
  async open() {
    try {
      this.db = await openDatabase();
      await this.reload();
      return true;
    } catch (error) {
      this.db = null;
      this.openError = String(error && error.message || error);
      return false;
    }
  }

  /// Reads every file and setting again (the memory copies are replaced).
  async reload() {
    const tx = this.db.transaction(['files', 'settings']);
    const files = await request(tx.objectStore('files').getAll());
    const keys = await request(tx.objectStore('settings').getAllKeys());
    const values = await request(tx.objectStore('settings').getAll());
    this.files.clear();
    for (const file of files) this.files.set(file.name, { revision: 0, ...file });
    this.settings = {};
    keys.forEach((key, i) => (this.settings[key] = values[i]));
  }

  names() {
    return [...this.files.keys()].sort();
  }

  get(name) {
    return this.files.get(name);
  }

  /// The stored record of `name` (null when there is none).
  async read(name) {
    if (!this.db) return null;
    const record = await request(this.db.transaction('files').objectStore('files').get(name));
    return record ? { revision: 0, ...record } : null;
  }

  async readSetting(key) {
    if (!this.db) return undefined;
    return request(this.db.transaction('settings').objectStore('settings').get(key));
  }

  /// Stores a file made from revision `base` of the stored one (null: made
  /// anew); rejects with NewerStored when the storage holds another
  /// revision, or with the storage's error (the memory copy stays).
  async put(name, bytes, base = this.files.get(name)?.revision ?? null) {
    this.files.set(name, { name, bytes, revision: base });
    if (!this.db) throw new Error(this.openError || 'no storage');
    const tx = this.db.transaction('files', 'readwrite');
    const files = tx.objectStore('files');
    const done = finished(tx);
    let refused = null;
    let written = null;
    files.get(name).onsuccess = (event) => {
      const stored = event.target.result;
      const storedRevision = stored ? stored.revision || 0 : null;
      if (storedRevision !== base) {
        refused = new NewerStored(name, stored ? { revision: 0, ...stored } : null);
        tx.abort();
        return;
      }
      try {
        files.put({ name, bytes, revision: (storedRevision || 0) + 1 });
        written = (storedRevision || 0) + 1;
      } catch (error) {
        refused = error;
        tx.abort();
      }
    };
    try {
      await done;
    } catch (error) {
      throw refused || error;
    }
    // Edits made meanwhile descend from this store.
    const current = this.files.get(name);
    if (current && current.revision === base) current.revision = written;
    return written;
  }

  /// Stores `bytes` over whatever is stored (the user chose so).
  async overwrite(name, bytes) {
    const stored = await this.read(name).catch(() => null);
    return this.put(name, bytes, stored ? stored.revision : null);
  }

  async remove(name) {
    this.files.delete(name);
    if (!this.db) throw new Error(this.openError || 'no storage');
    const tx = this.db.transaction('files', 'readwrite');
    tx.objectStore('files').delete(name);
    await finished(tx);
  }

  async setSetting(key, value) {
    this.settings[key] = value;
    if (!this.db) throw new Error(this.openError || 'no storage');
    const tx = this.db.transaction('settings', 'readwrite');
    tx.objectStore('settings').put(value, key);
    await finished(tx);
  }
}
