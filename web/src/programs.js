// The page's side of the two programs. The WebAssembly code is compiled
// once, on load, and handed to the workers; each run is a fresh instance
// in a worker (tool_worker.js for assembling and batch runs, one
// session_worker.js per simulator session), so the page never waits for
// a program and no run keeps state for the next.
const kToolTimeoutMs = 120000;

export class Programs {
  constructor(base = '.') {
    this.base = base;
    this.modules = Promise.all(['morwen', 'tirrel'].map((name) =>
      WebAssembly.compileStreaming(fetch(`${base}/${name}.wasm`)))).then(([morwen, tirrel]) => ({ morwen, tirrel }));
    this.jobs = new Map();
    this.nextJob = 1;
    this.tool = null;
    // Workers start while the page loads, so that the first assembly and
    // the first session do not wait for one.
    this.toolWorker();
    this.spareSession = this.newSessionWorker();
  }

  newSessionWorker() {
    return new Worker(`${this.base}/session_worker.js`);
  }

  toolWorker() {
    if (this.tool) return this.tool;
    this.tool = new Worker(`${this.base}/tool_worker.js`);
    this.tool.onmessage = (event) => {
      const job = this.jobs.get(event.data.id);
      if (!job) return;
      this.jobs.delete(event.data.id);
      clearTimeout(job.timer);
      job.resolve(event.data);
    };
    return this.tool;
  }

  // A worker that no longer answers is replaced; its jobs fail.
  resetTool(why) {
    if (this.tool) this.tool.terminate();
    this.tool = null;
    for (const job of this.jobs.values()) {
      clearTimeout(job.timer);
      job.resolve({ ok: false, error: why });
    }
    this.jobs.clear();
  }

  /// Runs `program` ('morwen' or 'tirrel') with `args` on `files`
  /// ({name: Uint8Array}); resolves to {ok, status, stdout, stderr, files}
  /// or {ok: false, error}.
  async run(program, args, files) {
    const modules = await this.modules;
    const worker = this.toolWorker();
    const id = this.nextJob++;
    return new Promise((resolve) => {
      const timer = setTimeout(() => this.resetTool('no answer in time'), kToolTimeoutMs);
      this.jobs.set(id, { resolve, timer });
      worker.postMessage({ id, program, args, files, wasmModule: modules[program] });
    });
  }

  /// A fresh simulator session; see Session.
  async session(handlers) {
    const modules = await this.modules;
    const worker = this.spareSession;
    this.spareSession = this.newSessionWorker();
    return new Session(worker, modules.tirrel, handlers);
  }
}

// One run of the simulator's command loop in its own worker. `handlers`:
// output(Uint8Array), ended(status), failed(text).
export class Session {
  constructor(worker, wasmModule, handlers) {
    this.worker = worker;
    this.wasmModule = wasmModule;
    this.handlers = handlers;
    this.running = false;
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.type === 'output') handlers.output(message.bytes);
      else if (message.type === 'ended') this.finish(() => handlers.ended(message.status));
      else if (message.type === 'failed') this.finish(() => handlers.failed(message.error));
    };
    worker.onerror = (event) => this.finish(() => handlers.failed(event.message || 'worker error'));
  }

  finish(report) {
    if (!this.running) return;
    this.running = false;
    report();
  }

  start(args, files) {
    this.running = true;
    this.worker.postMessage({ type: 'start', args, files, wasmModule: this.wasmModule });
  }

  /// Keys as a terminal sends them (a string or bytes).
  keys(data) {
    const bytes = typeof data === 'string' ? new TextEncoder().encode(data) : data;
    this.worker.postMessage({ type: 'keys', bytes });
  }

  stop() {
    this.running = false;
    this.worker.terminate();
  }
}
