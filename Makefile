# make test: builds a release tree and a sanitizer tree and runs every test
# in both. make demo: runs the updater on the bundled sample machine.
# make bench: builds a release tree with the micro-benchmarks and prints
# the updater's costs side by side with the bare tools (scripts/bench).
# make fuzz: builds the fuzz targets (clang) and runs each for FUZZ_SECONDS,
# FUZZ_JOBS at once.
JOBS ?= $(shell nproc)
REL := build/rel
REL_CONFIG := -DCMAKE_BUILD_TYPE=RelWithDebInfo
SAN := build/asan
BENCH := build/bench
FUZZ := build/fuzz
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 1
FUZZ_TARGETS ?= kvfile version cksum flashplan bootrecord vault fis mounts voltab servicecfg diskaction compatdb driveattr nodestatus

.PHONY: all deps build build-san test fuzz demo bench clean

all: build

deps:
	@scripts/deps

$(REL)/build.ninja:
	cmake -S . -B $(REL) -G Ninja $(REL_CONFIG)

$(SAN)/build.ninja:
	cmake -S . -B $(SAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVXM_SANITIZE=ON

build: deps $(REL)/build.ninja
	cmake --build $(REL) -j $(JOBS)

build-san: deps $(SAN)/build.ninja
	cmake --build $(SAN) -j $(JOBS)

test: build build-san
	ctest --test-dir $(REL) --output-on-failure -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SAN) --output-on-failure -j $(JOBS)

# The demo's build shows its progress, and its log only when it fails.
demo: deps
	@JOBS=$(JOBS) scripts/build-progress build/demo-build.log $(REL) $(REL_CONFIG)
	@scripts/demo $(REL)/updater/updater

fuzz:
	@scripts/deps fuzz
	@[ -f $(FUZZ)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVXM_FUZZ=ON
	cmake --build $(FUZZ) -j $(JOBS) --target fuzzers
	FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run $(abspath $(FUZZ)) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

bench: deps
	cmake -S . -B $(BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVXM_BENCH=ON
	cmake --build $(BENCH) -j $(JOBS) --target updater core_bench
	@scripts/bench $(BENCH)

clean:
	rm -rf build
