// The wasm beside the ES module, in the form bundlers copy (outside emscripten's optimiser, which
// cannot read import.meta); null in a bundle without import.meta.
const tarnwickWasmBesideModule = (function () {
  try {
    return new URL('./tarnwick-uci.wasm', import.meta.url).href;
  } catch (error) {
    return null;
  }
})();
