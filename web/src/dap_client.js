// The page's side of the debugger worker (dap_worker.js): requests sent as
// the JSON text the adapter reads, each answered by a promise of its
// response; events go to `onEvent`.
export class DapClient {
  constructor(url, onEvent) {
    this.onEvent = onEvent;
    this.seq = 0;
    this.pending = new Map(); // request seq -> resolve
    this.worker = new Worker(url);
    this.worker.onmessage = (event) => this.receive(JSON.parse(event.data));
  }

  /// Writes `files` ({path: text or bytes}) where a launch finds them.
  writeFiles(files) {
    this.worker.postMessage({ files });
  }

  /// The response to `command` with `args`, failed or not.
  request(command, args = {}) {
    const seq = ++this.seq;
    this.worker.postMessage(JSON.stringify({ seq, type: 'request', command, arguments: args }));
    return new Promise((resolve) => this.pending.set(seq, resolve));
  }

  receive(message) {
    if (message.type === 'event') return this.onEvent(message);
    const resolve = message.type === 'response' && this.pending.get(message.request_seq);
    if (!resolve) return;
    this.pending.delete(message.request_seq);
    resolve(message);
  }

  close() {
    this.worker.terminate();
    for (const resolve of this.pending.values()) resolve({ success: false, message: 'closed' });
    this.pending.clear();
  }
}
