# KESTREL: `make` builds the five programs into build/bin, `make run` starts
# the system in ./home, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
HOME_DIR := $(CURDIR)/home

.PHONY: all build run test asan bench clean

all: build

$(BUILD)/Makefile:
	cmake -S . -B "$(BUILD)" -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/Makefile
	cmake --build "$(BUILD)" -j $(JOBS)

run: build
	mkdir -p "$(HOME_DIR)"
	cd "$(HOME_DIR)" && "$(CURDIR)/$(BUILD)/bin/KESTRL"

test: build
	cd "$(BUILD)" && ctest --output-on-failure -j $(JOBS)

# the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer
asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKES_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build "$(BUILD)" -j $(JOBS) --target kes_bench
	"$(BUILD)/bin/kes_bench"

clean:
	rm -rf "$(BUILD)" build-asan
