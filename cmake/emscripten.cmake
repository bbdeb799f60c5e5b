# The browser build's toolchain (make web): Debian's emscripten, with what its 3.1.6 needs on
# this project's node:
# - emcc's own JavaScript steps need acorn, which Debian keeps in /usr/share/nodejs, where only
#   Debian's node looks: the link runs with it on NODE_PATH;
# - emcmake's emulator passes a thread flag that node 20 rejects, and the generated loader would
#   fetch() the wasm by its file path under node's experimental fetch: the emulator is node
#   without either;
# - the library cache is frozen: the build uses only the single-threaded library variants
#   Debian ships (no exceptions, no threads).
find_program(TARNWICK_EM_CONFIG em-config REQUIRED)
execute_process(COMMAND ${TARNWICK_EM_CONFIG} EMSCRIPTEN_ROOT OUTPUT_VARIABLE TARNWICK_EMSCRIPTEN_ROOT
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
find_program(TARNWICK_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${TARNWICK_NODE};--no-experimental-fetch" CACHE STRING
    "Runs the build's programs under node")
include(${TARNWICK_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
