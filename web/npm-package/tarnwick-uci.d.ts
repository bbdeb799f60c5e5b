// The classic script's factory (tarnwick-uci.js: `require("tarnwick")`, and node's `import`).
import type { TarnwickEngine as Engine, TarnwickOptions as Options } from './tarnwick-uci.mjs';

declare function createTarnwickUci(options?: createTarnwickUci.TarnwickOptions): Promise<createTarnwickUci.TarnwickEngine>;
declare namespace createTarnwickUci {
  type TarnwickOptions = Options;
  type TarnwickEngine = Engine;
}
export = createTarnwickUci;
