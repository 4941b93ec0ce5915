# The README's two commands: `make` builds every deliverable into dist/, packs the release
# archives there and shows the typical call's answer in each host; `make test` runs every
# test suite through CTest, the release as a user meets it among them. Both install what a
# fresh Debian machine lacks first (tools/install-deps).
#
# Each stage prints one line; its whole output is in build/logs/<stage>.log, and its last
# lines are printed when it fails (tools/run-stage). V=1 shows everything as it comes.
# WERROR=ON turns warnings into errors (CI sets it). JOBS sets the build parallelism.

WERROR ?= OFF
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
V ?= 0

# The CMake presets, each built by build-<preset> and tested by test-<preset>; and those
# that `make test` tests, in order.
PRESETS := native systemmath sanitize win64 win32 fuzz
TEST_PRESETS ?= $(PRESETS)
BUILDS := $(addprefix build-,$(PRESETS))
TESTS := $(addprefix test-,$(PRESETS))

# CMake's makefiles run make within make; without this each would say where it goes.
MAKEFLAGS += --no-print-directory

ifeq ($(V),1)
  Q :=
  STAGE := tools/run-stage --verbose
else
  Q := @
  STAGE := tools/run-stage
endif

.PHONY: all deps dist release show test accuracy fuzz docs bench bench-ab clean \
        $(BUILDS) $(TESTS)

all: release show

deps:
	$(Q)$(STAGE) --summary '^install-deps: installed' install-deps "installing packages" tools/install-deps

$(BUILDS): build-%: deps
	$(Q)$(STAGE) build-$* "configuring and building $*" sh -c '\
	  cmake --preset $* -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR) && \
	  cmake --build --preset $* -j $(JOBS)'

# The deliverables, loose: the libraries of every function and every m-file.
dist: build-native build-win64 build-win32
	$(Q)mkdir -p dist
	$(Q)cp build/win64/bin/*.mexw64 build/win32/bin/*.mexw32 dist/
	$(Q)cp build/native/octave/qfcdf/*.mex matlab/*.m dist/

# The archives users install, and their sums (tools/make-release).
release: dist
	$(Q)$(STAGE) --summary '^in dist/' release "packing the release" tools/make-release

show: dist
	@echo; echo "The typical call, p = qfcdf(3.84, 1, 0.1, 499):"
	@build/native/examples/typical_call
	@printf 'native:  '; build/native/host/mexhost build/native/gateway/qfcdf.mexa64 3.84 1 0.1 499
	@octave-cli --norc --quiet --no-history --no-window-system --eval \
	  "addpath('dist'); printf('octave:  qfcdf(3.84, 1, 0.1, 499) = %.17g\n', qfcdf(3.84, 1, 0.1, 499))"
	@set -e; for w in 64 32; do \
	  run=build/win$$w/bin/wine-run; \
	  $$run --boot >/dev/null 2>&1; \
	  printf 'win%s:   ' $$w; \
	  $$run build/win$$w/bin/mexhost.exe dist/qfcdf.mexw$$w 3.84 1 0.1 499; \
	  $$run --stop; \
	done
	@echo; echo "The density f = gchi2pdf(1, [1 1 -1 -1]), a Laplace law's, exactly exp(-1/2)/4 = 0.15163266492815836:"
	@printf 'native:  '; build/native/host/mexhost build/native/mex/gchi2pdf.mexa64 1 1,1,-1,-1
	@octave-cli --norc --quiet --no-history --no-window-system --eval \
	  "addpath('dist'); printf('octave:  gchi2pdf(1, [1 1 -1 -1]) = %.17g\n', gchi2pdf(1, [1 1 -1 -1]))"
	@set -e; for w in 64 32; do \
	  run=build/win$$w/bin/wine-run; \
	  $$run --boot >/dev/null 2>&1; \
	  printf 'win%s:   ' $$w; \
	  $$run build/win$$w/bin/mexhost.exe dist/gchi2pdf.mexw$$w 1 1,1,-1,-1; \
	  $$run --stop; \
	done
	@echo; echo "The detection threshold t = gchi2inv(1e-6, [1 0.8 0.5 0.2], 'upper'), where P(Q > t) = 1e-6:"
	@printf 'native:  '; build/native/host/mexhost build/native/mex/gchi2inv.mexa64 1e-6 1,0.8,0.5,0.2 "'upper'"
	@octave-cli --norc --quiet --no-history --no-window-system --eval \
	  "addpath('dist'); printf('octave:  gchi2inv(1e-6, [1 0.8 0.5 0.2], ''upper'') = %.17g\n', gchi2inv(1e-6, [1 0.8 0.5 0.2], 'upper'))"
	@set -e; for w in 64 32; do \
	  run=build/win$$w/bin/wine-run; \
	  $$run --boot >/dev/null 2>&1; \
	  printf 'win%s:   ' $$w; \
	  $$run build/win$$w/bin/mexhost.exe dist/gchi2inv.mexw$$w 1e-6 1,0.8,0.5,0.2 "'upper'"; \
	  $$run --stop; \
	done

test: $(addprefix test-,$(TEST_PRESETS))

$(TESTS): test-%: build-%
	$(Q)$(STAGE) --summary 'tests passed' test-$* "testing $*" ctest --preset $* -j $(JOBS)

# Native tests reach the Windows builds and the release archives (identity.every_build,
# release.as_a_user), so those are made before them.
test-native: release

# The long runs against MPFR of the elementary functions (sine, arctangent, fourth root,
# cosine, logarithm, log(1 + x), exponential), 10^8 arguments each, and GCHI2CDF on the 10^4
# references of tests/gchi2/references/general-long.txt: the tests labelled long, which the
# test presets leave out (the arctangent's is registered with QFCDF_LONG_TESTS), and the
# sine's test program with that count.
accuracy: deps
	cmake --preset native -DQFCDF_LONG_TESTS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR) >/dev/null
	cmake --build --preset native -j $(JOBS)
	ctest --test-dir build/native -L long -j $(JOBS) --output-on-failure
	build/native/tests/math/sine/sine_test 100000000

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

# The kernel per node against the floor of glibc's calls, the tiny call through the
# stand-in host, the kernel's routines against glibc's, the Windows builds under Wine
# against the native one, and qfcdf against a vectorised m-file in Octave (bench/run-bench).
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
