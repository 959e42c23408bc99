// The debugger for the page, in a worker of its own: the page posts the
// JSON text of each request; responses and events come back the same way.
// While a run goes on the worker asks the adapter for one slice at a time,
// so that a pause posted meanwhile is read between two slices.
importScripts('tirrel-dap.js');

let adapter = null;
let slicing = false;
const waiting = [];

function runSlices() {
  slicing = adapter._dap_run_slice() === 1;
  if (slicing) setTimeout(runSlices, 0);
}

// A message may be large (a source to write into the files): it goes
// through the heap, not the stack.
function receive(data) {
  if (data.files) {
    for (const [name, text] of Object.entries(data.files)) {
      adapter.FS.mkdirTree(name.slice(0, name.lastIndexOf('/')) || '/');
      adapter.FS.writeFile(name, text);
    }
    return;
  }
  const size = adapter.lengthBytesUTF8(data) + 1;
  const bytes = adapter._malloc(size);
  adapter.stringToUTF8(data, bytes, size);
  adapter._dap_receive(bytes);
  adapter._free(bytes);
  if (!slicing) runSlices();
}

createTirrelDap({ onMessage: (text) => postMessage(text) }).then((module) => {
  adapter = module;
  waiting.splice(0).forEach(receive);
});

onmessage = (event) => {
  if (adapter) receive(event.data);
  else waiting.push(event.data);
};
