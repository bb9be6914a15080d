# Velmora: build, run and test. Every target installs what is missing first
# (scripts/bootstrap: Debian packages and locales; it does nothing when all is
# there).
JOBS ?= $(shell nproc)
BUILD_DIR := build
SANITIZE_DIR := build-sanitize

.PHONY: all bootstrap build run test test-sanitize bench clean

all: build

bootstrap:
	scripts/bootstrap

build: bootstrap
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Today's sky for the configured place, as the screen saver's panel shows it.
run: build
	$(BUILD_DIR)/bin/velmora-sky

# The whole suite, then again under AddressSanitizer and UndefinedBehaviorSanitizer.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-sanitize

test-sanitize: bootstrap
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/bin/sky_report_bench

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
