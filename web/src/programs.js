// The page's side of the two programs. The WebAssembly code is compiled
// once, on load, and handed to the workers; each run is a fresh instance
// in a worker (tool_worker.js: one for assembling, one for batch runs, so
// that an assembly never waits behind a long batch run; one
// session_worker.js per simulator session), so the page never waits for
// a program and no run keeps state for the next.
//
// Every script and WebAssembly file is fetched once per load: the workers
// are made from one copy of their scripts held in memory, so that a new
// session (after Stop, say) needs no network, and none is fetched twice.
const kToolTimeoutMs = 120000;

// The scripts of each kind of worker, in the order they run.
const kWorkerScripts = {
  tool: ['program_run.js', 'morwen.js', 'tirrel.js', 'dlx-grade.js', 'tool_worker.js'],
  session: ['program_run.js', 'tirrel.js', 'session_worker.js'],
};

async function fetchText(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  return response.text();
}

export class Programs {
  constructor(base = '.') {
    this.base = base;
    // program -> its compiled module (each on its own, so that one that
    // cannot be had leaves the others usable); the grader's when first used
    this.modules = {};
    this.moduleOf('morwen');
    this.moduleOf('tirrel');
    this.workerCode = this.loadWorkerCode();
    this.nextJob = 1;
    this.lanes = new Map(); // program -> {worker, jobs: Map id -> {resolve, timer}}
    // Workers start while the page loads, so that the first assembly and
    // the first session do not wait for one.
    this.workerCode.then((code) => {
      this.code = code;
      this.lane('morwen');
      this.lane('tirrel');
      this.spareSession = this.newSessionWorker();
    }, () => {});
  }

  moduleOf(program) {
    if (!this.modules[program]) {
      this.modules[program] = WebAssembly.compileStreaming(fetch(`${this.base}/${program}.wasm`));
      this.modules[program].catch(() => {});
    }
    return this.modules[program];
  }

  // {tool, session}: an object URL of each kind of worker's code.
  async loadWorkerCode() {
    const names = [...new Set(Object.values(kWorkerScripts).flat())];
    const texts = new Map(await Promise.all(names.map(async (name) => [name, await fetchText(`${this.base}/${name}`)])));
    const code = {};
    for (const [kind, scripts] of Object.entries(kWorkerScripts)) {
      const source = scripts.map((name) => `${texts.get(name)}\n//# sourceURL=${name}\n`).join(';\n');
      code[kind] = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    }
    return code;
  }

  /// Resolves once the programs and the workers' code are loaded; rejects
  /// with the reason when they cannot be.
  get ready() {
    return Promise.all([this.modules.morwen, this.modules.tirrel, this.workerCode]);
  }

  newSessionWorker() {
    return new Worker(this.code.session);
  }

  // The worker that runs `program`, its jobs one after the other.
  lane(program) {
    let lane = this.lanes.get(program);
    if (lane) return lane;
    lane = { worker: new Worker(this.code.tool), jobs: new Map() };
    lane.worker.onmessage = (event) => {
      const job = lane.jobs.get(event.data.id);
      if (!job) return;
      lane.jobs.delete(event.data.id);
      clearTimeout(job.timer);
      job.resolve(event.data);
    };
    this.lanes.set(program, lane);
    return lane;
  }

  // A worker that no longer answers is replaced; its jobs fail.
  resetLane(program, why) {
    const lane = this.lanes.get(program);
    if (!lane) return;
    lane.worker.terminate();
    this.lanes.delete(program);
    for (const job of lane.jobs.values()) {
      clearTimeout(job.timer);
      job.resolve({ ok: false, error: why });
    }
  }

  /// Runs `program` ('morwen' or 'tirrel') with `args` on `files`
  /// ({name: Uint8Array}); resolves to {ok, status, stdout, stderr, files}
  /// or {ok: false, error}.
  async run(program, args, files) {
    let wasmModule;
    try {
      [wasmModule] = await Promise.all([this.moduleOf(program), this.workerCode]);
    } catch (error) {
      return { ok: false, error: String(error && error.message || error) };
    }
    const lane = this.lane(program);
    const id = this.nextJob++;
    return new Promise((resolve) => {
      const timer = setTimeout(() => this.resetLane(program, 'no answer in time'), kToolTimeoutMs);
      lane.jobs.set(id, { resolve, timer });
      lane.worker.postMessage({ id, program, args, files, wasmModule });
    });
  }

  /// A fresh simulator session; see Session.
  async session(handlers) {
    const [wasmModule] = await Promise.all([this.moduleOf('tirrel'), this.workerCode]);
    const worker = this.spareSession || this.newSessionWorker();
    this.spareSession = this.newSessionWorker();
    return new Session(worker, wasmModule, handlers);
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
