// The ES module loads the wasm found beside it (engine.module.js); without that URL (a bundle
// without import.meta) it looks where emscripten's own search does, beside the page or the
// worker's script. Emscripten's own default would read import.meta.url, empty in such a bundle.
// A caller's locateFile decides over both.
if (!Module['locateFile']) {
  Module['locateFile'] = function (path, directory) {
    return path === 'tarnwick-uci.wasm' && typeof tarnwickWasmBesideModule == 'string' ? tarnwickWasmBesideModule
                                                                                    : directory + path;
  };
}
