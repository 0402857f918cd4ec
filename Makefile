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

# Every benchmark program runs to its end; one that has not ended after
# BENCHLIMIT seconds is stopped and counts as failed, as does one that
# fails. The others still run, and the target fails at the end.
BENCHLIMIT ?= 240
bench: deps
	@cmake -S . -B $(BUILD) $(CMAKEFLAGS) -DVEQ_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@failed=; for b in $(BUILD)/bench/*_bench; do \
		[ -x "$$b" ] || continue; \
		timeout -k 10 $(BENCHLIMIT) "$$b"; rc=$$?; \
		if [ $$rc -eq 124 ] || [ $$rc -eq 137 ]; then \
			echo "bench: $$b did not end within $(BENCHLIMIT) s" >&2; failed="$$failed $${b##*/}"; \
		elif [ $$rc -ne 0 ]; then \
			echo "bench: $$b failed (exit $$rc)" >&2; failed="$$failed $${b##*/}"; \
		fi; \
	done; \
	if [ -n "$$failed" ]; then echo "bench: failed:$$failed" >&2; exit 1; fi

clean:
	rm -rf $(BUILD) $(SAN) build-asan build-fuzz
