# The set-up commands of the README, the release build with its install and package, and the
# benchmarks.
BUILD         ?= build
ASAN_BUILD    ?= build-asan
TSAN_BUILD    ?= build-tsan
BENCH_BUILD   ?= build-bench
RELEASE_BUILD ?= build-release
PREFIX        ?= /usr/local
JOBS          ?= $(shell nproc 2>/dev/null || echo 2)
CTEST_JOBS    ?= 4
CMAKE_GEN     := -G Ninja
# A run that finds no test fails: a build directory with the tests off cannot pass for tested.
CTEST         := ctest --output-on-failure --no-tests=error -j $(CTEST_JOBS)

.PHONY: deps deps-test deps-bench build run test check test-plain test-asan test-tsan release \
        install package bench clean loopback-note

deps:
	./scripts/deps.sh build

deps-test:
	./scripts/deps.sh build test

deps-bench:
	./scripts/deps.sh build bench

# The first configuration leaves the tests out, so that running needs no test packages; once
# `make test` has turned them on they stay on.
build: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DTARVEX_TESTS=OFF)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd "$(CURDIR)" && ./$(BUILD)/src/app/tarvex

test: deps-test check test-plain test-asan test-tsan loopback-note

# The tests over ::1 skip on a machine without an IPv6 loopback; the run says so at its end.
loopback-note:
	@grep -qs '^0\{31\}1 ' /proc/net/if_inet6 \
	  && echo "IPv6 loopback (::1) present: the IPv6 tests ran" \
	  || echo "NOTE: this machine has no IPv6 loopback (::1): every IPv6 test was skipped"

# What the build cannot keep: includes by folder, no socket or platform-internal header above
# the platform, every source in a source list; and the formatting.
check:
	./scripts/check-layers.sh
	./scripts/check-format.sh

test-plain:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && $(CTEST) --timeout 300

test-asan:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTARVEX_SANITIZE=ON \
	  -DTARVEX_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(CTEST) --timeout 600

# The network engine (core and net) and its tests alone, under ThreadSanitizer: the system's
# Qt is not built for it, and the engine has no Qt.
test-tsan:
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_TSAN=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && $(CTEST) --timeout 300

# Installing and packaging use a build directory of their own, so they never change what
# `make test` builds and runs.
release: deps
	cmake -S . -B $(RELEASE_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTARVEX_TESTS=OFF
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

install: release
	cmake --install $(RELEASE_BUILD) --prefix "$(PREFIX)"

package: release
	cd $(RELEASE_BUILD) && cpack -G DEB

bench: deps-bench
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTARVEX_BENCH=ON \
	  -DTARVEX_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $$(find $(BENCH_BUILD)/bench -type f -name "bench_*" -perm -u+x | sort); do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(BENCH_BUILD) $(RELEASE_BUILD)
