// One simulator session: the command loop of tirrel in a fresh instance.
// The page posts the keys it gets; they wait here in a queue that the
// console (simulator/console/console_web.cpp) reads and waits on. What the program
// writes goes to the page in the pieces it flushes.
// The page hands the worker its scripts joined in one piece; alone, it
// loads them beside itself.
if (typeof createTirrel === 'undefined') importScripts('program_run.js', 'tirrel.js');

const keys = [];
let wakeUp = null;

function takeKey() {
  return keys.length ? keys.shift() : -1;
}

function waitForKey() {
  if (keys.length) return Promise.resolve();
  return new Promise((resolve) => (wakeUp = resolve));
}

function post(type, bytes) {
  postMessage({ type, bytes }, [bytes.buffer]);
}

async function start({ args, files, wasmModule }) {
  let status = null;
  try {
    const program = await DlxProgramRun.instantiate(createTirrel, {
      name: 'tirrel',
      wasmModule,
      files,
      onStdout: (bytes) => post('output', bytes),
      onStderr: (bytes) => post('output', bytes),
      extra: {
        dlxTakeKey: takeKey,
        dlxKeysWaiting: () => keys.length,
        dlxWaitForKey: waitForKey,
        onExit: (code) => (status = code),
      },
    });
    let result = program.callMain(args);
    // A session that waits for a key has paused main; it returns later.
    if (program.Asyncify && program.Asyncify.currData) result = await program.Asyncify.whenDone();
    postMessage({ type: 'ended', status: status === null ? result : status });
  } catch (error) {
    postMessage({ type: 'failed', error: String(error && error.message || error) });
  }
}

onmessage = (event) => {
  const message = event.data;
  if (message.type === 'keys') {
    for (const byte of message.bytes) keys.push(byte);
    if (wakeUp) {
      const resolve = wakeUp;
      wakeUp = null;
      resolve();
    }
  } else if (message.type === 'start') {
    start(message);
  }
};
