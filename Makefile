# make test: builds a release tree and a sanitizer tree and runs every test
# in both. make demo: runs the updater on the bundled sample machine.
JOBS ?= $(shell nproc)
REL := build/rel
SAN := build/asan

.PHONY: all deps build build-san test demo clean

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

# The demo's build shows its log only when it fails.
demo: deps
	@echo "building $(REL)..."
	@log=build/demo-build.log; mkdir -p build; \
	  { [ -f $(REL)/build.ninja ] || cmake -S . -B $(REL) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo; } \
	    >$$log 2>&1 && cmake --build $(REL) -j $(JOBS) >>$$log 2>&1 || { cat $$log; exit 1; }
	@scripts/demo $(REL)/updater/updater

clean:
	rm -rf build
