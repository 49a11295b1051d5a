# make run   installs what is missing, builds and starts Pictavo (on a private display when there is none)
# make test  installs what is missing, builds with sanitizers and runs every test
# make bench builds optimised and runs the benchmarks
# make install   installs into PREFIX (default ~/.local; DESTDIR stages); make uninstall undoes it
# make deb       builds a Debian package under build/deb

JOBS ?= $(shell nproc)
TEST_DIR := build/test
RUN_DIR := build/run
BENCH_DIR := build/bench
DEB_DIR := build/deb
PREFIX ?= $(HOME)/.local

.PHONY: deps run test bench install uninstall deb clean

deps:
	@scripts/install-deps

run: deps
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTAVO_BUILD_TESTS=OFF -DPICTAVO_BUILD_BENCHMARKS=OFF
	cmake --build $(RUN_DIR) --target Pictavo -j $(JOBS)
	scripts/run-app $(RUN_DIR)/Pictavo

test: deps
	@scripts/install-node-peers
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPICTAVO_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	ctest --test-dir $(TEST_DIR) -j $(JOBS) --output-on-failure --no-tests=error

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPICTAVO_BUILD_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	scripts/run-benchmarks $(BENCH_DIR)

install: deps
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTAVO_BUILD_TESTS=OFF -DPICTAVO_BUILD_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(RUN_DIR) -j $(JOBS)
	cmake --install $(RUN_DIR) --strip

uninstall:
	scripts/uninstall $(RUN_DIR)

deb: deps
	cmake -S . -B $(DEB_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPICTAVO_BUILD_TESTS=OFF -DPICTAVO_BUILD_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX=/usr -DPICTAVO_DEB=ON
	cmake --build $(DEB_DIR) -j $(JOBS)
	cd $(DEB_DIR) && cpack -G DEB

clean:
	rm -rf build
