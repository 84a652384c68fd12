# kestrel: make run, make test, make bench, make install, make package.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
PREFIX ?= /usr/local

.PHONY: all deps configure build run test check walls bench fuzz format clean install uninstall \
	package

all: build

deps:
	@scripts/install-deps

# Configuring again is quick, and it finds what was installed since (the test libraries).
configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Running kestrel needs only what building it needs, not the tools of the tests. A build that
# fails fails make. kestrel ends with the exit status of the program on its line (a shell
# whose last command failed gives that command's): no failure of make, so it is said in a
# line and make succeeds.
run:
	@scripts/install-deps build
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target kestrel -j $(JOBS)
	@$(BUILD)/kestrel $(ARGS) || echo "make run: kestrel ended with exit status $$?"

# The tests on the virtual clock run once; those of real programs, terminals and X servers in
# real time get a second run where the first fails, since a machine that runs them all at once
# can starve one of them past its time limits.
test: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) -LE 'interop|window'
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) -L 'interop|window' \
		--repeat until-pass:2

# The fast inner loop: the tests of one piece and of the whole program on the test machine.
check: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) -L 'unit|scenario'

# The walls between the layers and parts, held against the includes.
walls:
	@scripts/check-walls src

# Installing builds what it installs (kestrel, its manual page and icon), not the tests, and
# puts it under PREFIX (within DESTDIR when that is given); the terminfo entry goes into the
# system's database as root and into ~/.terminfo otherwise. Uninstalling removes what the last
# install from BUILD laid out.
install:
	@scripts/install-deps build
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target kestrel kestrel_data -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	cmake -DMANIFEST=$(BUILD)/install_manifest.txt -P packaging/uninstall.cmake

# The Debian package, BUILD/kestrel_VERSION_ARCH.deb.
package:
	@scripts/install-deps package
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target kestrel kestrel_data -j $(JOBS)
	cd $(BUILD) && cpack -G DEB

# The benchmarks want a quiet machine: the whole-program rounds (BENCH_ROUNDS, 11 by default)
# pair kestrel with a bare reader of the pty and with tmux, and its 4010 picture with xterm -t,
# A B B A in each round; the peak memory of the runs without a window is held to 6 MB.
bench: build
	$(BUILD)/kestrel_bench
	bench/whole_program.sh $(BUILD)/kestrel
	bench/tek_draw.sh $(BUILD)/kestrel
	bench/line_latency.py $(BUILD)/kestrel
	bench/xmodem_throughput.sh $(BUILD)/kestrel
	bench/block_transfer_share.sh $(BUILD)/kestrel
	bench/peak_rss.sh $(BUILD)/kestrel
	bench/web_throughput.sh $(BUILD)/kestrel

# The fuzz targets, built with clang and libFuzzer, each run FUZZ_SECONDS on its corpus.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DKESTREL_FUZZ=ON -DKESTREL_TESTS=OFF -DKESTREL_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
