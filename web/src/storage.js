// The files of the page, kept in the browser's IndexedDB so that a reload,
// a crash of the simulator or a closed tab loses nothing. Every file is
// also held in memory; when the storage cannot be used, the page goes on
// with the memory copy and says so.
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

export class FileStore {
  constructor() {
    this.db = null;
    this.files = new Map(); // name -> {name, bytes: Uint8Array}
    this.settings = {};
  }

  /// Opens the storage and reads every file; false when it cannot be used.
  async open() {
    try {
      this.db = await openDatabase();
      const tx = this.db.transaction(['files', 'settings']);
      const files = await request(tx.objectStore('files').getAll());
      const keys = await request(tx.objectStore('settings').getAllKeys());
      const values = await request(tx.objectStore('settings').getAll());
      for (const file of files) this.files.set(file.name, file);
      keys.forEach((key, i) => (this.settings[key] = values[i]));
      return true;
    } catch (error) {
      this.db = null;
      this.openError = String(error && error.message || error);
      return false;
    }
  }

  names() {
    return [...this.files.keys()].sort();
  }

  get(name) {
    return this.files.get(name);
  }

  // Writes go to memory at once and to the storage in the order made.
  async write(storeName, value, key) {
    if (!this.db) throw new Error(this.openError || 'no storage');
    const tx = this.db.transaction(storeName, 'readwrite');
    const store = tx.objectStore(storeName);
    if (value === undefined) store.delete(key);
    else if (key === undefined) store.put(value);
    else store.put(value, key);
    await new Promise((resolve, reject) => {
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error || new Error('aborted'));
    });
  }

  /// Puts a file; rejects when the storage refused it (the memory copy stays).
  async put(name, bytes) {
    const file = { name, bytes };
    this.files.set(name, file);
    await this.write('files', file);
  }

  async remove(name) {
    this.files.delete(name);
    await this.write('files', undefined, name);
  }

  async setSetting(key, value) {
    this.settings[key] = value;
    await this.write('settings', value, key);
  }
}
