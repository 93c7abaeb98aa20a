# Pallasite: top-level commands. `make test` installs what is missing, builds the normal and the
# sanitizer configurations and runs every test in both. `make fuzz` builds the fuzz targets with
# clang and libFuzzer (build-fuzz) and runs each for FUZZ_SECONDS, FUZZ_JOBS targets at a time.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# One fuzzer per processor unless told otherwise (each fuzzer is one process).
FUZZ_JOBS ?= $(shell nproc)
CTEST = ctest --output-on-failure --timeout 300 -j$(JOBS)
# Line tables (-g1) are enough for backtraces and sanitizer reports, and keep both builds
# inside CI's time on a two-core machine.
OPT_FLAGS ?= -O2 -g1 -DNDEBUG
DEBUG_FLAGS ?= -g1

.PHONY: all deps build build-asan build-fuzz test test-normal test-asan fuzz clean sample run-sample
# `make sample` writes the sample mission (configuration, catalogue, description files, two hours
# of data) into SAMPLE_DIR.
SAMPLE_DIR ?= build/sample

all: build

deps:
	sh scripts/install-deps.sh

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALLASITE_WERROR=ON \
	    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$(OPT_FLAGS)" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(OPT_FLAGS)"
	cmake --build build -j$(JOBS)

build-asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPALLASITE_WERROR=ON \
	    -DPALLASITE_SANITIZE=ON -DPALLASITE_BENCH=OFF \
	    -DCMAKE_C_FLAGS_DEBUG="$(DEBUG_FLAGS)" -DCMAKE_CXX_FLAGS_DEBUG="$(DEBUG_FLAGS)"
	cmake --build build-asan -j$(JOBS)

test-normal: build
	cd build && $(CTEST)

test-asan: build-asan
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 $(CTEST)

test: test-normal test-asan

sample: build
	build/tools/pallasite_sample $(SAMPLE_DIR)

# Converts the sample: the product's .CSV and .LBL land in SAMPLE_DIR.
run-sample: sample
	cd $(SAMPLE_DIR) && QUARN_HOME=$$PWD/quarn $(CURDIR)/build/app/pallasite -FName SAMPLE

build-fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_C_FLAGS_RELEASE="-O1 -gline-tables-only" \
	    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only" \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPALLASITE_FUZZ=ON \
	    -DPALLASITE_TESTS=OFF -DPALLASITE_BENCH=OFF
	cmake --build build-fuzz -j$(JOBS)

fuzz: build-fuzz
	sh scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

clean:
	rm -rf build build-asan build-fuzz
