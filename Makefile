# The two commands for users are `make play` and `make test`; each sets itself up.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
ARGS       ?=
# Extra CMake settings, applied to an existing build folder too: CMAKE_ARGS=-DSABLE_WERROR=ON
CMAKE_ARGS ?=
MAKEFLAGS  += --no-print-directory

.PHONY: all build configure play test bench asan format clean

all: build

configure:
	@scripts/setup.sh $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	@$(if $(CMAKE_ARGS),cmake -S . -B $(BUILD) $(CMAKE_ARGS) >/dev/null)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# On a desktop the game opens in a window for the person at the keyboard; without a display the
# autoplay bot plays the selected level headless. Options go in ARGS="--levels 3 --seed 7".
play: configure
	@cmake --build $(BUILD) -j $(JOBS) --target sableops
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then $(BUILD)/sableops play --window --person $(ARGS); \
	 else $(BUILD)/sableops play $(ARGS); fi

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target sable_bench
	@$(BUILD)/sable_bench $(ARGS)

asan:
	@scripts/setup.sh $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSABLE_SANITIZE=ON -DSABLE_BENCH=OFF \
		$(CMAKE_ARGS)
	@$(if $(CMAKE_ARGS),cmake -S . -B $(ASAN_BUILD) $(CMAKE_ARGS) >/dev/null)
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
		ctest --output-on-failure -j $(JOBS)

format:
	@clang-format -i $$(git ls-files '*.h' '*.cpp')

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD)
