// The language server for the page's editor, in a worker of its own. The
// page posts the JSON text of each message; the server's messages come back
// the same way. The server asks for its next assembly by a time (it waits
// for typing to pause), which a timer here keeps.
importScripts('morwen-lsp.js');

let server = null;
let timer = null;
const waiting = [];

function workWhenDue(milliseconds) {
  clearTimeout(timer);
  timer = milliseconds >= 0 ? setTimeout(() => workWhenDue(server._lsp_work()), milliseconds) : null;
}

// A message may be as large as a whole source: it goes through the heap,
// not the stack.
function receive(text) {
  const size = server.lengthBytesUTF8(text) + 1;
  const bytes = server._malloc(size);
  server.stringToUTF8(text, bytes, size);
  server._lsp_receive(bytes);
  server._free(bytes);
  workWhenDue(server._lsp_work());
}

createMorwenLsp({ onMessage: (text) => postMessage(text) }).then((module) => {
  server = module;
  waiting.splice(0).forEach(receive);
});

onmessage = (event) => {
  if (server) receive(event.data);
  else waiting.push(event.data);
};
