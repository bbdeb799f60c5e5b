// The classic script's factory (tarnwick-uci.js: `require("tarnwick")`, and node's `import`).

/** Starts an engine; resolves once it is ready, rejects when its wasm cannot be fetched or compiled. */
declare function createTarnwickUci(options?: createTarnwickUci.TarnwickOptions): Promise<createTarnwickUci.TarnwickEngine>;

declare namespace createTarnwickUci {
  /** What the factory takes: emscripten's module settings that make sense for the engine. */
  interface TarnwickOptions {
    /** The command line, as the native program's (`['--frozen-clock', '1800000000']`); `[]` by default. */
    arguments?: string[];
    /** The URL (or path) of a file the module loads, `tarnwick-uci.wasm`, given its name and the script's folder. */
    locateFile?: (path: string, scriptDirectory: string) => string;
    /** The wasm's bytes, given in place of fetching or reading the file. */
    wasmBinary?: ArrayBuffer | Uint8Array;
  }

  /** The engine: one command line in, its reply lines out, at once. */
  interface TarnwickEngine {
    /** Handles one command line (no line feed); returns the whole reply lines it wrote. */
    send(line: string): string[];
    /** The lines written since the last call. */
    readLines(): string[];
    /** The lines written to standard error since the last call (a refused command line). */
    readErrorLines(): string[];
    /** One line as bytes, without its line feed; returns the bytes written. */
    sendBytes(bytes: Uint8Array): Uint8Array;
    /** Ends the input as a closed pipe does; returns the last reply lines. */
    endInput(): string[];
    /** The same as endInput, as bytes. */
    endInputBytes(): Uint8Array;
    /** The bytes written to stream 1 (output) or 2 (error) since they were last taken. */
    takeBytes(stream: 1 | 2): Uint8Array;
    /** With `--fault` or `--think`: milliseconds until a held reply is due, -1 for none; once the engine has ended, how long it lingers (-1: for ever). */
    dueIn(): number;
    /** Writes what is due by now (a held reply); returns its lines. */
    wake(): string[];
    /** null while the engine runs; its exit status once it has ended (after `quit`); 134 once it has crashed (`--fault crash`: the call that crashed threw), after which it answers nothing. */
    readonly status: number | null;
  }
}

export = createTarnwickUci;
