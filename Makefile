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
	@tools/show-calls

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

# The fuzzers of qfcdf's, gchi2cdf's and qfcdfparams' MEXFUNCTION, each for FUZZ_SECONDS
# (`make test` runs each for 30 seconds). Inputs that reach new code are kept in
# build/fuzz/tests/fuzz/run/corpus (qfcdf's), run-gchi2cdf/corpus and run-qfcdfparams/corpus
# for the next run; one that fails is left beside them as crash-<hash>, to be replayed with
# `build/fuzz/tests/fuzz/fuzz_mexfunction FILE` (or fuzz_gchi2cdf, fuzz_qfcdfparams).
FUZZ_SECONDS ?= 600
FUZZ_RUN := build/fuzz/tests/fuzz
fuzz: build-fuzz
	@set -e; for fuzzer in mexfunction:run:corpus gchi2cdf:run-gchi2cdf:corpus_gchi2cdf \
	    qfcdfparams:run-qfcdfparams:corpus_qfcdfparams; do \
	  name=$${fuzzer%%:*}; rest=$${fuzzer#*:}; run=$(FUZZ_RUN)/$${rest%%:*}; seeds=$${rest#*:}; \
	  mkdir -p $$run/corpus; \
	  $(FUZZ_RUN)/fuzz_$$name -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
	    -artifact_prefix=$$run/ -max_total_time=$(FUZZ_SECONDS) $$run/corpus tests/fuzz/$$seeds; \
	done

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
