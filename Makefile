# Entry points for a new user; the build itself is CMake's.
PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)
# When make began, and when the command that runs it did (scripts/bootstrap
# sets MIROLAN_SINCE before it installs the packages): run says how long the
# editor took to be ready.
MAKE_SINCE := $(shell date +%s)
MIROLAN_SINCE ?= $(MAKE_SINCE)

.PHONY: all deps configure build run test lint bench fuzz install package clean web web-bench windows windows-test

all: build

deps:
	scripts/install-deps

configure: deps
	cmake --preset $(PRESET) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The editor and the tool alone, so that the window shows without waiting for
# the tests, the benchmarks and the page.
run: configure
	@scripts/have-display make run
	cmake --build $(BUILD) -j $(JOBS) --target Mirolan mirolan-cli
	@now=$$(date +%s); built=$$((now - $(MAKE_SINCE))); since=$$((now - $(MIROLAN_SINCE))); \
	if [ $$((since - built)) -ge 2 ]; then \
	  echo "Mirolan: сборка редактора и mirolan-cli заняла $$built с, с установкой пакетов — $$since с; окно редактора открывается."; \
	else \
	  echo "Mirolan: сборка редактора и mirolan-cli заняла $$built с; окно редактора открывается."; \
	fi
	$(BUILD)/src/Mirolan

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# The layout (.clang-format) and the static checks (.clang-tidy) of every
# tracked source; any finding fails. clang-tidy needs the built tree, and the
# compile commands of the builds that compile what this one does not: the
# fuzzers' and the portable way of saving's (configured here, not built).
lint: build
	scripts/install-deps lint
	cmake --preset fuzz $(CMAKE_FLAGS) >/dev/null
	cmake -S . -B build/lint-portable -DMIROLAN_PORTABLE_IO=ON -DMIROLAN_BUILD_TESTS=OFF \
	      -DMIROLAN_BUILD_BENCH=OFF -DMIROLAN_WEB=OFF $(CMAKE_FLAGS) >/dev/null
	scripts/lint $(BUILD) $(JOBS)

bench: build
	cmake --build $(BUILD) --target bench

# The page: build/web/ (open build/web/index.html, or serve the folder) and
# build/mirolan-web.zip of it for a static host. `make test` runs its browser
# tests; web-bench prints its figures against their limits.
web: configure
	cmake --build $(BUILD) -j $(JOBS) --target web
	rm -rf build/web build/mirolan-web.zip
	cp -r $(BUILD)/web build/web
	cp $(BUILD)/mirolan-web.zip build/mirolan-web.zip

# mirolan-cli.exe for 64-bit Windows, cross-built by MinGW-w64 in
# build/windows, and build/mirolan-windows.zip: the tool, the page, Help.txt
# and a README in Russian (res/windows/README.txt), their lines ending as
# Windows ends them.
WINDOWS_ZIP := build/mirolan-windows
windows: web
	scripts/install-deps windows
	cmake --preset windows $(CMAKE_FLAGS)
	cmake --build build/windows -j $(JOBS) --target mirolan-cli
	rm -rf $(WINDOWS_ZIP) $(WINDOWS_ZIP).zip
	mkdir -p $(WINDOWS_ZIP)
	cp build/windows/src/cli/mirolan-cli.exe $(WINDOWS_ZIP)/
	cp -r build/web $(WINDOWS_ZIP)/page
	sed 's/$$/\r/' res/Help.txt > $(WINDOWS_ZIP)/Help.txt
	sed 's/$$/\r/' res/windows/README.txt > $(WINDOWS_ZIP)/README.txt
	cd build && zip -q -r -X mirolan-windows.zip mirolan-windows
	@echo "make windows: build/mirolan-windows.zip"

# The Windows build's checks: the cross-build with warnings as errors, the
# engine's and the argument parser's tests under wine (in a prefix of the
# build tree's own), and the round trips of tests/windows/round-trip, which
# compare the .exe under wine with the Linux tool.
WINEPREFIX_WINDOWS := $(CURDIR)/build/windows/wine
windows-test: configure
	scripts/install-deps windows
	cmake --preset windows -DMIROLAN_WERROR=ON $(CMAKE_FLAGS)
	cmake --build build/windows -j $(JOBS)
	WINEPREFIX=$(WINEPREFIX_WINDOWS) WINEDEBUG=-all wine wineboot --init >/dev/null 2>&1
	ctest --preset windows -j $(JOBS)
	cmake --build $(BUILD) -j $(JOBS) --target mirolan-cli
	WINEPREFIX=$(WINEPREFIX_WINDOWS) tests/windows/round-trip $(BUILD)/src/cli/mirolan-cli \
	  build/windows/src/cli/mirolan-cli.exe build/windows/tests/windows/mirolan-hold.exe build/windows/round-trip

web-bench: web
	cmake --build $(BUILD) -j $(JOBS) --target mirolan-cli
	node web/bench/run.mjs --page $(BUILD)/web --cli $(BUILD)/src/cli/mirolan-cli --work $(BUILD)/web-bench

# The fuzzers, in a clang build of their own, each run for FUZZ_SECONDS from
# the random seed FUZZ_SEED (fixed, so that CI walks the same inputs each
# time; FUZZ_SEED=0 takes a new one, to search further).
FUZZ_SECONDS ?= 60
FUZZ_SEED ?= 1
fuzz:
	scripts/install-deps fuzz
	cmake --preset fuzz $(CMAKE_FLAGS)
	cmake --build build/fuzz -j $(JOBS) --target fuzz_picture fuzz_firmware fuzz_codec mirolan-fuzz-seeds
	tests/fuzz/run-fuzzers build/fuzz $(FUZZ_SECONDS) $(FUZZ_SEED)

install: build
	cmake --install $(BUILD)

# The Debian source and binary packages, built by dpkg-buildpackage from the
# tracked files into build/package.
package:
	scripts/install-deps package
	scripts/package $(CMAKE_FLAGS)

clean:
	rm -rf build
