# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
# WERROR=ON makes compiler warnings errors (CI sets it).
WERROR ?= OFF

.PHONY: all configure build test run bench sanitize faults fuzz package clean

all: build

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYMO_WERROR=$(WERROR) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# A local test session in a fresh copy of the demo door directory.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target tallymo
	rm -rf run && cp -r door run
	cd run && ../$(BUILD)/tallymo LOCAL

bench: build
	$(BUILD)/bench/tallymo_bench

sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_ARGS=-DTALLYMO_SANITIZE=ON

# The fault campaigns of `make test` (kills and full disks during votes and resets) run
# FAULT_ROUNDS times over, each random campaign with a new seed.
FAULT_ROUNDS ?= 20
faults: build
	$(BUILD)/tests/e2e_tests --gtest_filter='VoteFaultsTest.*:HeldLockTest.*:ResetFaultsTest.*:*FullDiskMenuTest.*' \
	  --gtest_repeat=$(FAULT_ROUNDS) --gtest_brief=1

# The fuzz targets (clang, libFuzzer): each runs FUZZ_SECONDS, FUZZ_JOBS at a time.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(shell echo $$(( $$(nproc) / 2 )))
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DTALLYMO_FUZZ=ON -DTALLYMO_BENCH=OFF $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_TARGETS)

# The Debian package, from a hardened Release build of the programs alone, the C++ runtime
# linked in: build-package/tallymo_<version>_<arch>.deb.
package:
	$(MAKE) build BUILD=build-package \
	  CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTALLYMO_BENCH=OFF \
	  -DTALLYMO_STATIC_RUNTIME=ON $(CMAKE_ARGS)"
	cd build-package && cpack -G DEB

clean:
	rm -rf $(BUILD) build-sanitize build-package build-matrix run
