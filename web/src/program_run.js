// Runs one of the WebAssembly programs once, in a fresh instance: its files
// are written into the instance's in-memory file system, main is called
// with the command line, and what it wrote comes back as bytes. A fresh
// instance per run keeps no state of one run for the next (the assembler
// ends its process, and the simulator keeps program-wide state).
//
// A classic script for the page's workers (importScripts) and a CommonJS
// module for node, so that the tests run the very code the page runs.
(function (root) {
  'use strict';

  const kWorkFolder = '/files';

  // Sends what the program writes to file descriptor `fd` into `sink`, in
  // the pieces it writes them (the simulator writes a screen in one piece).
  function captureStream(FS, fd, sink) {
    const stream = FS.getStream(fd);
    const original = stream.stream_ops;
    stream.stream_ops = Object.assign({}, original, {
      write(s, buffer, offset, length) {
        if (length > 0) sink(buffer.slice(offset, offset + length));
        return length;
      },
    });
  }

  function joinBytes(parts) {
    let size = 0;
    for (const part of parts) size += part.length;
    const all = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      all.set(part, at);
      at += part.length;
    }
    return all;
  }

  // The regular files of the work folder after the run.
  function readFiles(FS) {
    const files = {};
    for (const name of FS.readdir(kWorkFolder)) {
      const path = kWorkFolder + '/' + name;
      if (name === '.' || name === '..' || !FS.isFile(FS.stat(path).mode)) continue;
      files[name] = FS.readFile(path);
    }
    return files;
  }

  // A new instance of the program. `options`:
  //   wasmModule   a compiled WebAssembly.Module to instantiate (saves the
  //                compile on every run); without it the factory loads the
  //                .wasm file itself
  //   files        {name: Uint8Array or string} written into the work folder
  //                (a name may hold folders: "alice/sum.s")
  //   name         the program's name, its argv[0] (as on a terminal)
  //   onStdout, onStderr   called with each piece written (Uint8Array)
  //   extra        properties set on the module before it starts
  async function instantiate(factory, options) {
    const settings = Object.assign(
      {
        noInitialRun: true,
        thisProgram: options.name || 'program',
        print() {},
        printErr() {},
        // An exit ends the run, never the process or worker around it.
        quit(status, toThrow) {
          throw toThrow;
        },
      },
      options.extra || {});
    if (options.wasmModule) {
      settings.instantiateWasm = (imports, done) => {
        WebAssembly.instantiate(options.wasmModule, imports).then((instance) => done(instance));
        return {};
      };
    }
    const program = await factory(settings);
    const FS = program.FS;
    FS.mkdir(kWorkFolder);
    FS.chdir(kWorkFolder);
    for (const [name, content] of Object.entries(options.files || {})) {
      // A name with folders (a submission's folder, an include folder) gets them.
      if (name.includes('/')) FS.mkdirTree(kWorkFolder + '/' + name.slice(0, name.lastIndexOf('/')));
      FS.writeFile(name, content);
    }
    captureStream(FS, 1, options.onStdout || (() => {}));
    captureStream(FS, 2, options.onStderr || (() => {}));
    return program;
  }

  // Runs main with `args` to its end. Returns {status, stdout, stderr,
  // files}: the exit status, the bytes written to the two streams and the
  // files of the work folder afterwards.
  async function runProgram(factory, args, options) {
    const stdout = [];
    const stderr = [];
    let exitStatus = null;
    const program = await instantiate(factory, Object.assign({}, options, {
      onStdout: (bytes) => stdout.push(bytes),
      onStderr: (bytes) => stderr.push(bytes),
      extra: Object.assign({}, (options && options.extra) || {}, {
        onExit(status) {
          exitStatus = status;
        },
      }),
    }));
    let status = program.callMain(args);
    if (exitStatus !== null) status = exitStatus;
    return {
      status,
      stdout: joinBytes(stdout),
      stderr: joinBytes(stderr),
      files: readFiles(program.FS),
    };
  }

  const api = { instantiate, runProgram, readFiles, joinBytes, kWorkFolder };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.DlxProgramRun = api;
})(typeof self !== 'undefined' ? self : this);
