# Set-up and everyday commands. `make test` installs what is missing (as root), configures,
# builds and runs every test, then the package checks and the reliability gates: the leak
# cycles under valgrind, the whole suite built with ASan+UBSan, the threaded LV2 tests built
# with TSan, and a bounded run of each fuzz target; that is the gate CI runs. `make unit` is
# the main build's tests alone, for quick work.
# `make run` runs the module; `make fuzz FUZZ_SECONDS=n` fuzzes each target for n seconds.
# `make stress` runs the main suite STRESS_RUNS times (20) beside a busy loop per core.
BUILD ?= build
INSTALL_BUILD ?= build-install
DEB_BUILD ?= build-deb
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_RUNS ?= 100000
FUZZ_SECONDS ?= 600
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
export JOBS

.PHONY: all deps configure build unit test package-test run bench clean sanitize tsan fuzz fuzz-bounded valgrind install uninstall deb format stress

all: build

deps:
	@bash scripts/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

unit: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

test: unit
	@$(MAKE) --no-print-directory package-test valgrind sanitize tsan fuzz-bounded

# The product built with the test packages hidden, `make deb`'s package checked by lintian
# and (as root) installed into a fresh Debian 12, and `make install` there: minutes, so
# apart from the main suite.
package-test: build
	@echo "== the package and the product on their own"
	@$(BUILD)/tests/packaging_Package_test --gtest_brief=1

# Not part of `make test`: it takes long by design.
stress: build
	@bash scripts/stress.sh $(BUILD)

valgrind: build
	@bash scripts/valgrind.sh $(BUILD)

sanitize: deps
	@bash scripts/sanitize.sh $(ASAN_BUILD)

tsan: deps
	@bash scripts/tsan.sh $(TSAN_BUILD)

fuzz-bounded: deps
	@bash scripts/fuzz.sh -b $(FUZZ_BUILD) -r $(FUZZ_RUNS)

fuzz: deps
	@bash scripts/fuzz.sh -b $(FUZZ_BUILD) -t $(FUZZ_SECONDS)

run: build
	@bash scripts/run.sh $(BUILD)

# The Google Benchmark cases, then the plug-ins in lilv's lv2bench beside x42's (installed
# when it can be; without them gremmel's figures stand alone).
bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done
	@bash scripts/deps.sh --bench || true
	@echo "== lv2bench"; bash scripts/lv2bench.sh $(BUILD)

# The LV2 bundle to ~/.lv2 (or LV2_DIR=...; /usr/local/lib/lv2 as root), the tools to
# ~/.local/bin (or PREFIX=...; /usr/local as root). Built with tests off in a folder of its
# own, from the build packages alone.
install:
	@bash scripts/deps.sh build
	@cmake -S . -B $(INSTALL_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGREMMEL_TESTS=OFF >/dev/null
	@cmake --build $(INSTALL_BUILD) -j$(JOBS)
	@bash scripts/install.sh $(INSTALL_BUILD)

uninstall:
	@bash scripts/install.sh -u

# build/gremmel_<version>_<arch>.deb, built with tests off in $(DEB_BUILD).
deb:
	@bash scripts/deps.sh build
	@bash scripts/deb.sh -o $(BUILD) $(DEB_BUILD)

# Lays out every C++ file by .clang-format.
format:
	@git ls-files '*.cpp' '*.h' '*.H' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(INSTALL_BUILD) $(DEB_BUILD)
