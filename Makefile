# Velmora: build, run and test. Every target installs what is missing first
# (scripts/bootstrap: Debian packages and locales; it does nothing when all is
# there).
JOBS ?= $(shell nproc)
BUILD_DIR := build
SANITIZE_DIR := build-sanitize
RUN_DIR := $(BUILD_DIR)/run

.PHONY: all bootstrap build run-home run picture test test-sanitize test-thread test-package test-windows windows deb bench bench-bootstrap clean

all: build

bootstrap:
	scripts/bootstrap

build: bootstrap
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Installs the screen saver as a user would, without questions, into a home
# folder of its own under build/ (its settings, its ~/.local/bin, its
# ~/.xscreensaver). DISPLAY is withheld from the installer so that it never
# opens the desktop's screen-saver settings for this stand-in home.
RUN_HOME := $(CURDIR)/$(BUILD_DIR)/run-home
RUN_ENV := env -u XDG_CONFIG_HOME -u XDG_DATA_HOME
run-home: build
	mkdir -p "$(RUN_HOME)"
	$(RUN_ENV) -u DISPLAY HOME="$(RUN_HOME)" $(BUILD_DIR)/bin/setup_velmora --unattended --folder "$(RUN_HOME)/.local/share/Velmora 3D"

# Starts the installed program in a test window; without a display it
# renders a snapshot instead and prints the PNG's path.
run: run-home
	@if [ -n "$$DISPLAY" ] && xdpyinfo >/dev/null 2>&1; then \
	  $(RUN_ENV) HOME="$(RUN_HOME)" "$(RUN_HOME)/.local/bin/Velmora.scr" --window; \
	else \
	  $(RUN_ENV) HOME="$(RUN_HOME)" $(BUILD_DIR)/bin/velmora-snapshot --out "$(RUN_HOME)/velmora.png" && \
	  echo "No display: the screen saver's picture of now is in $(RUN_HOME)/velmora.png"; \
	fi

# The README's picture, docs/velmora.png: Paris as the city list has it, in
# English, on the morning of the June solstice, the stars let twinkle and the
# maker's caption shown.
picture: run-home
	$(RUN_ENV) HOME="$(RUN_HOME)" TZ=Europe/Paris LC_ALL=en_US.UTF-8 $(BUILD_DIR)/bin/velmora-snapshot \
	  --out docs/velmora.png --at 2026-06-21T08:30:00Z --frames 120 --lat 48.8534 --lon 2.3488 --language en

# The whole suite, then again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the readers of outside bytes under the fuzzer for a bounded time.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-sanitize
	$(MAKE) --no-print-directory test-thread
	$(MAKE) --no-print-directory test-package
	$(MAKE) --no-print-directory test-windows
	FUZZ_SECONDS=$(TEST_FUZZ_SECONDS) scripts/fuzz

# About a minute for each fuzz target.
TEST_FUZZ_SECONDS ?= 60

test-sanitize: bootstrap
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

# The installer's worker thread and the dialog engine's hand-over between
# threads under ThreadSanitizer: only the programs and tests that run them.
TSAN_DIR := build-tsan
TSAN_TESTS := installer_wizard_test installer_unattended_test dialogs_memory_test dialogs_gtk_test
test-thread: bootstrap
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_THREAD_SANITIZE=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TESTS) setup_velmora
	cd $(TSAN_DIR) && ctest --output-on-failure -j $(JOBS) -R '^($(subst $(space),|,$(TSAN_TESTS)))\.'

space := $(subst ,, )

# The Windows programs (Velmora.scr, setup_velmora.exe, velmora-sky.exe and
# the tests) from the same source with the MinGW-w64 cross compiler, in
# build-windows/bin; libjpeg for the target is built first from its Debian
# source package.
WINDOWS_DIR := build-windows
WINDOWS_DEPS_DIR := build-windows-deps
windows: bootstrap
	scripts/build_windows_jpeg $(WINDOWS_DEPS_DIR)
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVELMORA_WINDOWS_DEPS_DIR=$(CURDIR)/$(WINDOWS_DEPS_DIR) -DVELMORA_LINUX_BUILD_DIR=$(CURDIR)/$(BUILD_DIR)
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

# The Windows tests under Wine on a private X server; some compare with the
# Linux build's programs.
test-windows: build windows
	scripts/test_windows $(WINDOWS_DIR) -j $(JOBS)

# The Debian package, build/velmora_<version>_<architecture>.deb, built in
# build-deb/ for /usr.
deb: bootstrap
	scripts/make_deb

# The package as a user and the tools of the distribution see it: its files,
# its descriptor for xscreensaver against the screen saver, its desktop entry
# and AppStream metadata, and lintian's verdict.
test-package: bootstrap
	/usr/bin/python3 tests/package_check.py "$$(scripts/make_deb | tail -n 1)"

# What the benchmarks need besides the build: apitrace for the GL calls of a frame.
bench-bootstrap:
	scripts/bootstrap --bench

bench: bench-bootstrap textures
	$(BUILD_DIR)/bin/sky_report_bench
	$(BUILD_DIR)/bin/registry_read_bench
	xvfb-run -a $(BUILD_DIR)/bin/dialog_fill_bench
	cd $(RUN_DIR) && ../bin/frame_bench
	bench/gl_calls.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(TSAN_DIR) build-fuzz build-deb $(WINDOWS_DIR) $(WINDOWS_DEPS_DIR)

# The run folder's textures: BMP files converted from the shipped JPEGs, as the
# installer would convert them, redone only when a JPEG is newer. `build` is an
# order-only prerequisite: it must have made the converter first, but being
# phony it would otherwise redo the conversion every time.
.PHONY: textures fuzz
RUN_PICTURES_DIR := $(RUN_DIR)/pictures
TEXTURE_NAMES := earth clouds night earth_small clouds_small night_small
TEXTURE_BMPS := $(TEXTURE_NAMES:%=$(RUN_PICTURES_DIR)/%.bmp)

textures: build $(TEXTURE_BMPS)

$(TEXTURE_BMPS) &: $(TEXTURE_NAMES:%=data/%.jpg) | build
	$(BUILD_DIR)/bin/velmora-convert-textures data $(RUN_PICTURES_DIR)

# The readers of outside bytes under libFuzzer for a bounded time (FUZZ_SECONDS each, 60 by default).
fuzz: bootstrap
	scripts/fuzz
