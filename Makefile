# Entry points for a new user; the build itself is CMake's.
PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

.PHONY: all deps configure build run test bench install package clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake --preset $(PRESET) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/Mirolan

test: build
	ctest --preset $(PRESET) -j $(JOBS)

bench: build
	cmake --build $(BUILD) --target bench

install: build
	cmake --install $(BUILD)

# Its own build, with the distribution's hardening flags and without the tests.
package:
	$(MAKE) build PRESET=package
	cd build/package && cpack -G DEB

clean:
	rm -rf build
