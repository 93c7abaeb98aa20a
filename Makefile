# Pallasite: top-level commands. `make test` installs what is missing, builds the normal and the
# sanitizer configurations and runs every test in both.
JOBS ?= $(shell nproc)
CTEST = ctest --output-on-failure --timeout 300 -j$(JOBS)

.PHONY: all deps build build-asan test test-normal test-asan clean

all: build

deps:
	sh scripts/install-deps.sh

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALLASITE_WERROR=ON
	cmake --build build -j$(JOBS)

build-asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPALLASITE_WERROR=ON \
	    -DPALLASITE_SANITIZE=ON -DPALLASITE_BENCH=OFF
	cmake --build build-asan -j$(JOBS)

test-normal: build
	cd build && $(CTEST)

test-asan: build-asan
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 $(CTEST)

test: test-normal test-asan

clean:
	rm -rf build build-asan
