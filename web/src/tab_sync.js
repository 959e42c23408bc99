// What the page's tabs tell each other, and the edits not yet stored.
//
// A tab that stores, deletes or renames a file, or changes a setting, says
// so on a BroadcastChannel; the others read the storage again. Every edit
// is also written at once into a journal in localStorage (synchronous, so
// that it survives a crash of the tab within the moment before the edit
// reaches IndexedDB); a tab's entries are removed once stored. Each tab
// holds a Web Lock for its lifetime, so that a starting tab recovers only
// the entries of tabs that are gone.
const kChannel = 'dlx-toolchain-files';
const kJournal = 'dlx-unsaved:';
const kLockPrefix = 'dlx-tab:';
// Larger edits are left to IndexedDB alone: copying megabytes on every
// key would slow typing.
const kMaxJournalled = 1 << 20;

export class TabSync {
  /// `onMessage({type, name, ...})` for every message of another tab.
  constructor(onMessage) {
    this.id = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
    this.channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(kChannel) : null;
    if (this.channel) this.channel.onmessage = (event) => onMessage(event.data);
    this.alive = navigator.locks
      ? new Promise((resolve) => navigator.locks.request(kLockPrefix + this.id, () => {
        resolve(true);
        return new Promise(() => {}); // held until the tab goes
      }))
      : Promise.resolve(false);
  }

  tell(message) {
    if (this.channel) this.channel.postMessage(message);
  }

  /// Notes an edit of `name` made on `revision`, before it is stored.
  journal(name, revision, textValue, latin1) {
    const key = `${kJournal}${this.id}:${name}`;
    try {
      if (textValue.length > kMaxJournalled) localStorage.removeItem(key);
      else localStorage.setItem(key, JSON.stringify({ name, revision, text: textValue, latin1, at: Date.now() }));
    } catch {
      // A full or refused localStorage leaves the edit to IndexedDB.
    }
  }

  /// The edit of `name` is stored (or no longer wanted).
  forget(name) {
    try {
      localStorage.removeItem(`${kJournal}${this.id}:${name}`);
    } catch {
      // Nothing was journalled then.
    }
  }

  /// The journal entries of tabs that are gone, oldest first; they are
  /// removed from the journal (the caller stores them).
  async orphans() {
    let held = null;
    if (navigator.locks && await this.alive) {
      const locks = await navigator.locks.query();
      held = new Set(locks.held.map((lock) => lock.name));
    }
    const found = [];
    try {
      for (let i = localStorage.length - 1; i >= 0; i--) {
        const key = localStorage.key(i);
        if (!key || !key.startsWith(kJournal)) continue;
        const tab = key.slice(kJournal.length).split(':')[0];
        if (tab === this.id || (held && held.has(kLockPrefix + tab))) continue;
        const entry = JSON.parse(localStorage.getItem(key));
        localStorage.removeItem(key);
        if (entry && typeof entry.text === 'string') found.push(entry);
      }
    } catch {
      return found;
    }
    return found.sort((a, b) => a.at - b.at);
  }
}
