# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all configure build test run bench sanitize clean

all: build

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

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

clean:
	rm -rf $(BUILD) build-sanitize run
