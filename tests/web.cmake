# The browser build under test: the web programs and the page are built with emscripten (a
# build of their own inside this one, by cmake/emscripten.cmake, with this build's -Werror),
# then tested in node (the modules, byte for byte against the native programs, the npm
# package) and in headless chromium through puppeteer-core (the workers, the page), with the
# site served from 127.0.0.1. Where emscripten, node, npm or chromium is missing, the tests
# that need it are reported as skipped, with the reason. `ctest -L web` runs these alone.
find_program(TARNWICK_WEB_EMXX em++)
find_program(TARNWICK_WEB_NODE node)
find_program(TARNWICK_WEB_NPM npm)
find_program(TARNWICK_WEB_PYTHON python3)
find_program(TARNWICK_WEB_CHROMIUM chromium)

function(tarnwick_web_skipped name reason)
  add_test(NAME ${name} COMMAND sh -c "echo 'SKIPPED: ${reason}'; exit 77")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 LABELS web)
endfunction()

if(NOT TARNWICK_WEB_EMXX OR NOT TARNWICK_WEB_NODE OR NOT TARNWICK_WEB_NPM)
  tarnwick_web_skipped(web_build
    "emscripten (em++), node or npm is not installed; tools/install-deps.sh installs them")
  return()
endif()

include(ExternalProject)
set(TARNWICK_WEB_TEST_SITE ${CMAKE_CURRENT_BINARY_DIR}/web-site)
ExternalProject_Add(tarnwick_web
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  PREFIX ${CMAKE_CURRENT_BINARY_DIR}/web-project
  BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR}/web-cmake
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/emscripten.cmake -DCMAKE_BUILD_TYPE=Release
             -DTARNWICK_WERROR=${TARNWICK_WERROR} -DTARNWICK_WEB_SITE=${TARNWICK_WEB_TEST_SITE}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

set(web_tests ${CMAKE_CURRENT_SOURCE_DIR}/web)
set(web_environment
  TARNWICK_WEB_SITE=${TARNWICK_WEB_TEST_SITE}
  TARNWICK_WEB_SCRATCH=${CMAKE_CURRENT_BINARY_DIR}/web-scratch
  TARNWICK_FUZZ_DIR=${PROJECT_SOURCE_DIR}/fuzz
  TARNWICK_NATIVE=$<TARGET_FILE:tarnwick>
  TARNWICK_NATIVE_UCI=$<TARGET_FILE:tarnwick-uci>
  TARNWICK_CHROMIUM=${TARNWICK_WEB_CHROMIUM}
  TARNWICK_PYTHON=${TARNWICK_WEB_PYTHON})
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/web-scratch)

# In node: the modules (engine), byte for byte against the native programs (sameBytes), the npm
# package installed into a scratch project (package).
foreach(name engine sameBytes package faults options)
  add_test(NAME web.node.${name} COMMAND ${TARNWICK_WEB_NODE} --test ${web_tests}/${name}.test.mjs)
  set_tests_properties(web.node.${name} PROPERTIES ENVIRONMENT "${web_environment}" TIMEOUT 300 LABELS web)
endforeach()

if(NOT TARNWICK_WEB_CHROMIUM OR NOT TARNWICK_WEB_PYTHON)
  tarnwick_web_skipped(web_chromium
    "chromium or python3 (the static server) is not installed; tools/install-deps.sh installs them")
  return()
endif()
# puppeteer-core, pinned by tests/web/package-lock.json; it drives Debian's chromium and downloads
# no browser. esbuild, Vite, webpack, Rollup and TypeScript beside it, for the bundler test.
tarnwick_npm_ci(tarnwick_web_test_packages ${web_tests} ${TARNWICK_WEB_NPM}
                "tests/web: puppeteer-core, esbuild, Vite, webpack, Rollup, TypeScript")

# In chromium: the workers over random games, in command order from the first line, after a
# crash and with refused options (worker), a worker whose wasm cannot be loaded (workerLoad), the
# page played by clicks (page) and by typing (pageInput), over a game's life: reloads, take back,
# set-ups, a crash, a phone's screen (pageLife), the package bundled by esbuild, Vite, webpack and
# Rollup and its type declarations (bundlers; the bundlers and TypeScript from tests/web's lock
# file too).
foreach(name worker workerLoad page pageInput pageLife bundlers)
  add_test(NAME web.chromium.${name} COMMAND ${TARNWICK_WEB_NODE} --test ${web_tests}/${name}.test.mjs)
  set_tests_properties(web.chromium.${name} PROPERTIES ENVIRONMENT "${web_environment}" TIMEOUT 300 LABELS web)
endforeach()
# The faults' workers (faults.test.mjs runs its node part as web.node.faults).
add_test(NAME web.chromium.faults COMMAND ${TARNWICK_WEB_NODE} --test ${web_tests}/faults.test.mjs)
set_tests_properties(web.chromium.faults PROPERTIES ENVIRONMENT "${web_environment};TARNWICK_FAULTS_PART=chromium"
                     TIMEOUT 300 LABELS web)
