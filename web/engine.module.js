// The wasm beside the ES module, in the form bundlers copy (outside emscripten's optimiser, which
// cannot read import.meta); null in a bundle without import.meta.
const tarnwickWasmBesideModule = (function () {
  try {
    // Vite's dev server serves a dependency's code from its cache, node_modules/.vite/deps, where
    // nothing else of the package is (the page would get its index.html for the wasm); the
    // package's own files it serves from node_modules/tarnwick. The module's URL goes through a
    // name so that no bundler takes this URL for a file of its own to copy.
    const moduleUrl = import.meta.url;
    if (/\/node_modules\/\.vite\/deps[^/]*\/[^/]*$/.test(new URL(moduleUrl).pathname)) {
      return new URL('../../tarnwick/tarnwick-uci.wasm', moduleUrl).href;
    }
    return new URL('./tarnwick-uci.wasm', import.meta.url).href;
  } catch (error) {
    return null;
  }
})();
