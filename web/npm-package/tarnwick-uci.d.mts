// The ES module's factory (tarnwick-uci.mjs, the browser's form; `import "tarnwick"` in a bundler).
import type { TarnwickEngine, TarnwickOptions } from './tarnwick-uci.js';

export type { TarnwickEngine, TarnwickOptions };

/** Starts an engine; resolves once it is ready, rejects when its wasm cannot be fetched or compiled. */
declare function createTarnwickUci(options?: TarnwickOptions): Promise<TarnwickEngine>;
export default createTarnwickUci;
