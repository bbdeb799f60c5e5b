# A thin layer over CMake: `make run` plays in the terminal, `make test` installs what is
# missing, builds the test build and runs the whole suite.
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
WERROR   ?= $(if $(CI),ON,OFF)
PREFIX   ?= /usr/local
BUILD    := build

.PHONY: all deps run release windows web web-run test bench fuzz fuzz-uci fuzz-protocol2 install deb clean

all: release

deps:
	@tools/install-deps.sh

release:
	@cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DTARNWICK_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD)/release -j $(JOBS)

# The Windows programs, cross-compiled with MinGW-w64 (make deps installs it), in
# build/windows/bin, and the release archive build/windows/tarnwick-<version>-win64.zip.
windows: deps
	@cmake -S . -B $(BUILD)/windows --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DTARNWICK_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD)/windows -j $(JOBS)
	@cd $(BUILD)/windows && cpack

# The browser build in $(BUILD)/web: the UCI program as a Web Worker script (tarnwick-uci.js,
# .mjs and .wasm), the xboard program (tarnwick.js), the page (index.html) and the npm package
# tarnwick-<version>.tgz; emscripten through cmake/emscripten.cmake. What it needs, and nothing
# else, is installed first (tools/install-deps.sh --browser).
WEB_SITE := $(abspath $(BUILD))/web
web:
	@tools/install-deps.sh --browser
	@cmake -S . -B $(BUILD)/web-cmake -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DTARNWICK_WERROR=$(WERROR) -DTARNWICK_WEB_SITE=$(WEB_SITE) >/dev/null
	@cmake --build $(BUILD)/web-cmake -j $(JOBS)

# Serves the page on 127.0.0.1 only, with a plain static file server.
WEB_PORT ?= 8000
web-run: web
	@echo "Tarnwick in the browser: http://127.0.0.1:$(WEB_PORT)/  (Ctrl-C stops the server)"
	@python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_SITE)

run: release
	@$(BUILD)/release/tarnwick

test: deps
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_TESTS=ON \
	  -DTARNWICK_SANITIZE=ON -DTARNWICK_BENCH=ON -DTARNWICK_WERROR=$(WERROR)
	cmake --build $(BUILD)/test -j $(JOBS)
	CXX=clang++ cmake -S . -B $(BUILD)/clang -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=ON \
	  -DTARNWICK_BENCH=ON -DTARNWICK_WERROR=$(WERROR) -DTARNWICK_WINDOWS_TESTS=OFF >/dev/null
	cmake --build $(BUILD)/clang -j $(JOBS)
	cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS) -LE wine
	@# Wine now and then fails to start a process at all; its tests get a second try.
	cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS) -L wine --repeat until-pass:2

# The benchmarks, chess.js (bench/package.json) for the perft ratio, and the pipe instruments,
# for the current engine and the previous release beside it (bench/previous.sh builds it from
# git history); BENCH_CPU=none turns off pinning the perft rounds and the pipe measurements to one CPU (bench/run.sh).
# The browser build's figures come last (bench/webBench.mjs, on make web's build).
bench:
	@command -v npm >/dev/null && [ -x /usr/bin/time ] || tools/install-deps.sh nodejs npm
	cd bench && npm ci --no-audit --no-fund --loglevel=error
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BENCH=ON -DTARNWICK_WERROR=$(WERROR) >/dev/null
	cmake --build $(BUILD)/bench -j $(JOBS)
	@# The browser build's figures (bench/webBench.mjs) need make web; without it they are skipped.
	@$(MAKE) --no-print-directory web || echo "bench: make web failed, the browser build's figures are skipped"
	JOBS=$(JOBS) bench/previous.sh $(BUILD)/bench/previous
	TARNWICK_WEB_BUILD=$(BUILD)/web-cmake TARNWICK_WEB_SITE=$(WEB_SITE) bench/run.sh $(BUILD)/bench

# make fuzz FUZZ_SECONDS=600 fuzzes the xboard program, make fuzz-uci the UCI one, make
# fuzz-protocol2 the xboard program under --protocol 2.
FUZZ_SECONDS ?= 600
fuzz:
	fuzz/run.sh $(FUZZ_SECONDS)

fuzz-uci:
	fuzz/run.sh $(FUZZ_SECONDS) tarnwick-uci

fuzz-protocol2:
	fuzz/run.sh $(FUZZ_SECONDS) tarnwick-protocol2

install: release
	cmake --install $(BUILD)/release --prefix $(PREFIX)

# The Debian package $(BUILD)/deb/tarnwick_<version>-1_<arch>.deb, made by CPack from the
# Release build.
deb: release
	@cd $(BUILD)/release && cpack -G DEB -B $(abspath $(BUILD))/deb

clean:
	rm -rf $(BUILD)
