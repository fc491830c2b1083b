# make test: builds a release tree and a sanitizer tree and runs every test
# in both. make demo: runs the updater on the bundled sample machine.
# make fuzz: builds the fuzz targets (clang) and runs each for FUZZ_SECONDS,
# FUZZ_JOBS at once.
JOBS ?= $(shell nproc)
REL := build/rel
SAN := build/asan
FUZZ := build/fuzz
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 1
FUZZ_TARGETS ?= kvfile version cksum fis mounts voltab

.PHONY: all deps build build-san test fuzz demo clean

all: build

deps:
	@scripts/deps

$(REL)/build.ninja:
	cmake -S . -B $(REL) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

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

$(FUZZ)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVXM_FUZZ=ON

fuzz: $(FUZZ)/build.ninja
	@scripts/deps fuzz
	cmake --build $(FUZZ) -j $(JOBS) --target fuzzers
	FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run $(abspath $(FUZZ)) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

demo: build
	@scripts/demo $(REL)/updater/updater

clean:
	rm -rf build
