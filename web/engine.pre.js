// The module's own interface, inside emscripten's factory: one line in, the reply lines out.
// The module's main has already run (the command line from Module.arguments) when the factory's
// promise resolves.
//   engine.send(line)        handles one command line (a string); returns the reply lines
//   engine.readLines()       the lines written since the last call (the xboard greeting)
//   engine.readErrorLines()  the same for standard error (a refused command line)
//   engine.sendBytes(bytes)  one line as bytes, without its line feed; returns the bytes written
//   engine.endInput()        ends the input as a closed pipe does; returns the last reply lines
//   engine.endInputBytes()   the same as bytes
//   engine.takeBytes(stream) the bytes written to stream 1 (output) or 2 (error) so far
//   engine.status            null while the program runs, its exit status once it has ended;
//                            134 after a crash (the status a shell gives the native program's
//                            abort), after which the engine answers nothing
//   engine.dueIn()           with --fault or --think: milliseconds until a held reply is due, -1 for
//                            none; once the program has ended, how long it lingers (-1: for ever)
//   engine.wake()            writes what is due by then; returns the reply lines

// Under node the command line is the caller's, not node's own.
if (!Module['arguments']) Module['arguments'] = [];

// The program's exit ("quit", or main returning at start) comes back as the ExitStatus thrown
// here, which send catches; nothing ends or marks the caller's process.
Module['quit'] = function (status, toThrow) {
  throw toThrow;
};

// In a browser the wasm is fetched here rather than by emscripten's loader, so that a file that
// cannot be fetched or compiled rejects the factory's promise with an error that names the file
// and the HTTP status (emscripten's own names neither, and a worker would wait in silence). Under
// node tarnwick-uci.js reads the file itself (engine.node.pre.js); the ES module, the browser's
// form, carries no file reading and says so there.
if (!Module['instantiateWasm'] && !Module['wasmBinary']) {
  Module['instantiateWasm'] = function (imports, receiveInstance) {
    const url = wasmBinaryFile;
    const file = url.replace(/[?#].*$/, '').split('/').pop();
    function fail(why) {
      readyPromiseReject(new Error(file + ' ' + why));
    }
    if (typeof process == 'object' && typeof process.versions == 'object' && typeof process.versions.node == 'string') {
      fail('cannot be read by the browser form in node: there, import "tarnwick" or require tarnwick-uci.js');
      return {};
    }
    fetch(url, { credentials: 'same-origin' }).then(
      function (response) {
        if (!response.ok) {
          fail('could not be fetched: HTTP ' + response.status + (response.statusText ? ' ' + response.statusText : '') +
               ' (' + response.url + ')');
          return;
        }
        return response.arrayBuffer().then(function (bytes) {
          return WebAssembly.instantiate(bytes, imports).then(
            function (result) {
              receiveInstance(result.instance, result.module);
            },
            function (error) {
              fail('could not be compiled: ' + error + ' (' + response.url + ')');
            });
        });
      },
      function (error) {
        fail('could not be fetched: ' + error + ' (' + url + ')');
      });
    return {};
  };
}

Module['status'] = null;

// The status of a program that has crashed: the wasm aborted (the crash fault), as the native
// program dies of SIGABRT.
const tarnwickCrashStatus = 134;

(function () {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  let pendingOut = '';
  let pendingErr = '';
  let crashed = false; // nothing of the wasm runs after a crash

  // The program ended inside a call: by its exit (ExitStatus), which is its status, or by a
  // crash, which is thrown on to the caller once the engine is marked as ended for good.
  function ended(error) {
    if (error instanceof ExitStatus) {
      Module['status'] = error.status;
      return;
    }
    Module['status'] = tarnwickCrashStatus;
    crashed = true;
    throw error;
  }

  function noteStatus() {
    if (crashed) return;
    const status = Module['_tarnwickStatus']();
    if (status >= 0) Module['status'] = status;
  }

  Module['takeBytes'] = function (stream) {
    if (crashed) return new Uint8Array(0);
    const start = Module['_tarnwickTakeOutput'](stream);
    const size = Module['_tarnwickTakenSize']();
    return HEAPU8.slice(start, start + size);
  };

  Module['sendBytes'] = function (bytes) {
    if (Module['status'] !== null) return new Uint8Array(0);
    const address = Module['_malloc'](bytes.length + 1);
    HEAPU8.set(bytes, address);
    try {
      Module['_tarnwickLine'](address, bytes.length);
    } catch (error) {
      ended(error);
    }
    Module['_free'](address);
    noteStatus();
    return Module['takeBytes'](1);
  };

  Module['endInputBytes'] = function () {
    if (Module['status'] === null) Module['_tarnwickEndInput']();
    noteStatus();
    return Module['takeBytes'](1);
  };

  Module['endInput'] = function () {
    return splitLines(pendingOut + decoder.decode(Module['endInputBytes']()), function (rest) {
      pendingOut = rest;
    });
  };

  // Whole lines of `text` after what was left over; the rest is kept for later.
  function splitLines(text, keep) {
    const lines = text.split('\n');
    keep(lines.pop());
    return lines;
  }

  Module['readLines'] = function () {
    noteStatus();
    return splitLines(pendingOut + decoder.decode(Module['takeBytes'](1)), function (rest) {
      pendingOut = rest;
    });
  };

  Module['readErrorLines'] = function () {
    return splitLines(pendingErr + decoder.decode(Module['takeBytes'](2)), function (rest) {
      pendingErr = rest;
    });
  };

  Module['dueIn'] = function () {
    if (crashed) return 0;
    return Module['_tarnwickDue'](Module['status'] === null ? 0 : 1);
  };

  Module['wake'] = function () {
    try {
      if (Module['status'] === null) Module['_tarnwickWake']();
    } catch (error) {
      ended(error);
    }
    return Module['readLines']();
  };

  Module['send'] = function (line) {
    const out = Module['sendBytes'](encoder.encode(String(line)));
    return splitLines(pendingOut + decoder.decode(out), function (rest) {
      pendingOut = rest;
    });
  };
})();
