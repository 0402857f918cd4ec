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
# CI's fuzz stage shares FUZZTOTAL seconds among all fuzz targets (each at
# least 2 s; scripts/fuzz.sh --total); `make fuzz` runs each target for
# FUZZTIME seconds, exploring afresh unless FUZZSEED is given.
FUZZTOTAL ?= 180
FUZZTIME ?= 300
FUZZSEED ?= 1
CMAKEFLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
STAGE    = scripts/stage.sh

.PHONY: all deps build run test sanitizer-build check-sanitize fuzz bench clean

all: build

deps:
	@$(STAGE) set-up scripts/deps.sh

build: deps
	@$(STAGE) build sh -c 'cmake -S . -B $(BUILD) $(CMAKEFLAGS) -DVEQ_BENCH=OFF >/dev/null && \
		cmake --build $(BUILD) -j $(JOBS)'

run: build
	@scripts/run.sh $(BUILD)

# After the tests, scripts/test-writes.sh checks that they left no file
# below the build folder or the checkout.
test: build
	@$(STAGE) tests sh -c 'cd $(BUILD) && mkdir -p Testing && touch Testing/writes.stamp && \
		ctest --output-on-failure -j $(TESTJOBS) --timeout 300 && \
		$(CURDIR)/scripts/test-writes.sh . Testing/writes.stamp'

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer (the
# memory manager runs in pass-through mode there), then every libFuzzer
# target, all of them together for FUZZTOTAL seconds, from a fixed seed
# (`make check-sanitize FUZZSEED=` explores with a new seed each run). One clang build serves both: the
# libraries the fuzz targets fuzz carry libFuzzer's coverage instrumentation
# as well.
sanitizer-build: deps
	@$(STAGE) sanitizer-build sh -c 'CC=clang CXX=clang++ cmake -S . -B $(SAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DVEQ_SANITIZE=ON -DVEQ_FUZZ=ON -DVEQ_BENCH=OFF >/dev/null && cmake --build $(SAN) -j $(JOBS)'

check-sanitize: sanitizer-build
	@$(STAGE) sanitizer-tests sh -c 'cd $(SAN) && mkdir -p Testing && touch Testing/writes.stamp && ASAN_OPTIONS=detect_leaks=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(TESTJOBS) --timeout 600 && \
		$(CURDIR)/scripts/test-writes.sh . Testing/writes.stamp'
	@$(STAGE) fuzzing env FUZZ_SEED=$(FUZZSEED) scripts/fuzz.sh --total $(FUZZTOTAL) $(SAN) $(JOBS)

# Longer fuzzing on demand: every target for FUZZTIME seconds, JOBS at once,
# from a new random seed each run (`make fuzz FUZZSEED=1` repeats CI's).
fuzz: sanitizer-build
	@env $(if $(filter command line,$(origin FUZZSEED)),FUZZ_SEED=$(FUZZSEED)) scripts/fuzz.sh $(SAN) $(FUZZTIME) $(JOBS)

# Every benchmark program runs to its end, one after the other
# (scripts/bench.sh): one that has not ended after BENCHLIMIT seconds is
# stopped and counts as failed, as does one that fails; the others still
# run, and the target fails at the end. The programs together get
# BENCHTOTAL seconds (the build before them not counted): those left when
# it is spent fail without running, so `make bench` always ends.
BENCHLIMIT ?= 120
BENCHTOTAL ?= 540
bench: deps
	@cmake -S . -B $(BUILD) $(CMAKEFLAGS) -DVEQ_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@scripts/bench.sh $(BUILD) $(BENCHLIMIT) $(BENCHTOTAL)

# The tests' run folders live under /tmp (build/rundir links to them).
clean:
	for b in $(BUILD) $(SAN); do [ -L $$b/rundir ] && rm -rf "$$(readlink $$b/rundir)"; done; true
	rm -rf $(BUILD) $(SAN) build-asan build-fuzz
