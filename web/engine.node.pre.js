// Under node (tarnwick-uci.js and tarnwick.js only: the ES module is the browser's form and has no
// file reading, so that bundlers find no `fs` in it), node's fetch cannot read a file path: the
// wasm beside the script is read from disk.
if (typeof process == 'object' && typeof process.versions == 'object' && typeof process.versions.node == 'string' &&
    !Module['instantiateWasm'] && !Module['wasmBinary']) {
  Module['instantiateWasm'] = function (imports, receiveInstance) {
    const bytes = require('fs').readFileSync(wasmBinaryFile);
    WebAssembly.instantiate(bytes, imports).then(function (result) {
      receiveInstance(result.instance, result.module);
    });
    return {};
  };
}
