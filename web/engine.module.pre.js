// The ES module loads the wasm found beside it (engine.module.js); without that URL (a bundle
// without import.meta) emscripten's own search looks beside the page or the worker's script. A
// caller's locateFile, wasmBinary or instantiateWasm decides over both.
if (!Module['locateFile'] && !Module['wasmBinary'] && !Module['instantiateWasm'] &&
    typeof tarnwickWasmBesideModule == 'string') {
  Module['locateFile'] = function (path, directory) {
    return path === 'tarnwick-uci.wasm' ? tarnwickWasmBesideModule : directory + path;
  };
}
