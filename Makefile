# KESTREL: `make` builds the five programs into build/bin, `make run` starts
# the system in ./home, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
HOME_DIR := $(CURDIR)/home
PREFIX ?= /usr/local

.PHONY: all build run demo install uninstall guide-captures files-doc test asan bench clean

all: build

$(BUILD)/Makefile:
	cmake -S . -B "$(BUILD)" -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/Makefile
	cmake --build "$(BUILD)" -j $(JOBS)

run: build
	mkdir -p "$(HOME_DIR)"
	@find "$(HOME_DIR)" -maxdepth 1 -iname '*.gl' | grep -q . || \
	  echo 'There is no ledger in ./home yet: create one on the first screen, or end KESTREL and run "make demo" for the demo books (ledger DEMO).'
	cd "$(HOME_DIR)" && "$(CURDIR)/$(BUILD)/bin/KESTRL"

# the demo books: ledger DEMO in ./home
demo: build
	"$(CURDIR)/$(BUILD)/bin/kestrel-demo" "$(HOME_DIR)"

# the programs, the kestrel command and the manual page under PREFIX
install: build
	cmake --install "$(BUILD)" --prefix "$(PREFIX)"

# removes the files the last install listed in its manifest
uninstall:
	@test -f "$(BUILD)/install_manifest.txt" || { echo "no $(BUILD)/install_manifest.txt: nothing was installed from this build"; exit 1; }
	tr '\n' '\0' < "$(BUILD)/install_manifest.txt" | xargs -0 rm -f --

# the screens shown in docs/GUIDE.md, taken from the scripted console
guide-captures: build
	"$(CURDIR)/docs/captures/capture.sh" "$(CURDIR)/$(BUILD)/bin"

# docs/FILES.md, the reference of every file's bytes, from the programs' tables
files-doc: build
	"$(CURDIR)/$(BUILD)/bin/kes-files-doc" --write "$(CURDIR)/docs/FILES.md"

# then one line for each optional reader (hledger, ledger, python3-dbfread)
# whose tests were skipped because it is not installed
test: build
	@cd "$(BUILD)" && { ctest --output-on-failure --no-tests=error -j $(JOBS); st=$$?; \
	  grep -h '^skipped, not installed: ' Testing/Temporary/LastTest.log 2>/dev/null | sort | uniq -c | \
	  sed 's/^ *\([0-9]*\) skipped, not installed: \(.*\)/\1 test(s) skipped: \2 not installed/'; exit $$st; }

# the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer
asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKES_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure --no-tests=error -j $(JOBS)

bench: build
	cmake --build "$(BUILD)" -j $(JOBS) --target kes_bench
	"$(BUILD)/bin/kes_bench"

clean:
	rm -rf "$(BUILD)" build-asan
