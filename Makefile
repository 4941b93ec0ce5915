# The README's two commands: `make` builds every deliverable into dist/ and shows the
# typical call's answer in each host; `make test` runs every test suite through CTest.
# Both install what a fresh Debian machine lacks first (tools/install-deps).
#
# WERROR=ON turns warnings into errors (CI sets it). JOBS sets the build parallelism.

WERROR ?= OFF
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# The CMake presets that `make test` builds and tests, in order.
TEST_PRESETS ?= native systemmath sanitize win64 win32 fuzz
PRESETS := native systemmath sanitize win64 win32 fuzz
BUILDS := $(addprefix build-,$(PRESETS))

.PHONY: all deps dist show test accuracy fuzz docs bench bench-ab clean $(BUILDS)

all: dist show

deps:
	tools/install-deps

$(BUILDS): build-%: deps
	cmake --preset $* -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR) >/dev/null
	cmake --build --preset $* -j $(JOBS)

dist: build-native build-win64 build-win32
	mkdir -p dist
	cp build/win64/bin/qfcdf.mexw64 build/win32/bin/qfcdf.mexw32 dist/
	cp build/native/octave/qfcdf/qfcdf.mex matlab/qfcdf.m dist/

show: dist
	@echo "The typical call, p = qfcdf(3.84, 1, 0.1, 499):"
	@build/native/examples/typical_call
	@printf 'native:  '; build/native/host/mexhost build/native/gateway/qfcdf.mexa64 3.84 1 0.1 499
	@octave-cli --norc --quiet --no-history --no-window-system --eval \
	  "addpath('dist'); printf('octave:  qfcdf(3.84, 1, 0.1, 499) = %.17g\n', qfcdf(3.84, 1, 0.1, 499))"
	@set -e; for w in 64 32; do \
	  run=build/win$$w/bin/wine-run; \
	  $$run --boot 2>/dev/null; \
	  printf 'win%s:   ' $$w; \
	  $$run build/win$$w/bin/mexhost.exe dist/qfcdf.mexw$$w 3.84 1 0.1 499; \
	  $$run --stop; \
	done

test: $(addprefix build-,$(TEST_PRESETS))
	@set -e; for p in $(TEST_PRESETS); do ctest --preset $$p -j $(JOBS) -LE long; done

# The long runs against MPFR of the kernel's own sine, arctangent and fourth root, 10^8
# arguments each: the tests labelled long, which `make test` leaves out (the arctangent's
# is registered with QFCDF_LONG_TESTS), and the sine's test program with that count.
accuracy: deps
	cmake --preset native -DQFCDF_LONG_TESTS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR) >/dev/null
	cmake --build --preset native -j $(JOBS)
	ctest --preset native -L long -j $(JOBS)
	build/native/tests/sine/sine_test 100000000

# The fuzzer of MEXFUNCTION for FUZZ_SECONDS (`make test` runs it for 30 seconds). Inputs
# that reach new code are kept in build/fuzz/tests/fuzz/run/corpus for the next run; one
# that fails is left beside it as crash-<hash>, to be replayed with
# `build/fuzz/tests/fuzz/fuzz_mexfunction FILE`.
FUZZ_SECONDS ?= 600
fuzz: build-fuzz
	mkdir -p build/fuzz/tests/fuzz/run/corpus
	build/fuzz/tests/fuzz/fuzz_mexfunction -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
	  -artifact_prefix=build/fuzz/tests/fuzz/run/ -max_total_time=$(FUZZ_SECONDS) \
	  build/fuzz/tests/fuzz/run/corpus tests/fuzz/corpus

# The accuracy guide's error table (docs/accuracy/errors.md, errors.dat) and plot
# (docs/accuracy/accuracy.png), from the kernel against the checked-in reference values.
docs: build-native
	build/native/tests/accuracy/accuracy_table docs/accuracy/references.txt docs/accuracy
	gnuplot -e "data='docs/accuracy/errors.dat'; out='docs/accuracy/accuracy.png'" docs/accuracy/plot.gp

# The kernel per node against the floor of its library calls, the tiny call through the
# stand-in host, and qfcdf against a vectorised m-file in Octave (bench/run-bench).
bench: build-native build-win64 build-win32
	bench/run-bench build/native

# The kernel against the one it replaced on a million random cases: bit for bit with the
# C++ library's sin, atan and pow (preset systemmath); with the kernel's own, how many
# answers are the same bits and how far the others are.
bench-ab: build-native build-systemmath
	build/systemmath/bench/ab_compare 1000000
	build/native/bench/ab_compare 1000000

clean:
	rm -rf build dist
