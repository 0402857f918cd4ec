# Set-up and build entry points. `make run` and `make test` work on a fresh
# machine: they install missing Debian packages, configure, build and stage.
# Every step runs through scripts/stage.sh, which records its time when
# VEQ_STAGE_LOG names a file (scripts/ci-time.sh).
BUILD    ?= build
SAN      ?= build-san
JOBS     ?= $(shell nproc)
# Many cases wait on servers, pipes and time-outs more than they compute:
# CTest runs twice as many at once as there are cores.
TESTJOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
FUZZTIME ?= 20
FUZZSEED ?= 1
CMAKEFLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
STAGE    = scripts/stage.sh

.PHONY: all deps build run test check-sanitize bench clean

all: build

deps:
	@$(STAGE) set-up scripts/deps.sh

build: deps
	@$(STAGE) build sh -c 'cmake -S . -B $(BUILD) $(CMAKEFLAGS) -DVEQ_BENCH=OFF >/dev/null && \
		cmake --build $(BUILD) -j $(JOBS)'

run: build
	@scripts/run.sh $(BUILD)

test: build
	@$(STAGE) tests sh -c 'cd $(BUILD) && ctest --output-on-failure -j $(TESTJOBS) --timeout 300'

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer (the
# memory manager runs in pass-through mode there), then each libFuzzer target
# for a short bounded time from a fixed seed (`make check-sanitize FUZZSEED=`
# explores with a new seed each run). One clang build serves both: the
# libraries the fuzz targets fuzz carry libFuzzer's coverage instrumentation
# as well.
check-sanitize: deps
	@$(STAGE) sanitizer-build sh -c 'CC=clang CXX=clang++ cmake -S . -B $(SAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DVEQ_SANITIZE=ON -DVEQ_FUZZ=ON -DVEQ_BENCH=OFF >/dev/null && cmake --build $(SAN) -j $(JOBS)'
	@$(STAGE) sanitizer-tests sh -c 'cd $(SAN) && ASAN_OPTIONS=detect_leaks=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(TESTJOBS) --timeout 600'
	@$(STAGE) fuzzing env FUZZ_SEED=$(FUZZSEED) scripts/fuzz.sh $(SAN) $(FUZZTIME) $(JOBS)

bench: deps
	@cmake -S . -B $(BUILD) $(CMAKEFLAGS) -DVEQ_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf $(BUILD) $(SAN) build-asan build-fuzz
