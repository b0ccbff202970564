# The set-up commands: `make demo`, `make test` and `make web`. Everything else is CMake.
BUILD ?= build
SAN_BUILD ?= build-san
RELEASE_BUILD ?= build-release
CLANG_BUILD ?= build-clang
FUZZ_BUILD ?= build-fuzz
WEB_BUILD ?= build-web
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test test-sanitize build-release test-clang fuzz demo bench format clean \
	web web-serve npm

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The browser tests (in ctest) drive the page of make web with puppeteer-core from npm.
test: build web npm
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# volmi in the browser: a static folder, $(WEB_BUILD)/site, that any static server serves.
web: build
	@scripts/build-web.sh $(BUILD) $(WEB_BUILD) $(JOBS)

web-serve: web
	@scripts/web-serve.sh $(WEB_BUILD)/site

node_modules/.package-lock.json: package.json package-lock.json
	PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund

npm: node_modules/.package-lock.json

$(SAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOLMI_SANITIZE=ON

test-sanitize: deps $(SAN_BUILD)/build.ninja
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

# The optimised build users install from: gcc at -O3 must stay free of warnings too.
$(RELEASE_BUILD)/build.ninja: | deps
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

build-release: deps $(RELEASE_BUILD)/build.ninja
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

# The same sources and tests with clang, the compiler of the fuzzers.
$(CLANG_BUILD)/build.ninja: | deps
	CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

test-clang: deps $(CLANG_BUILD)/build.ninja
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	ctest --test-dir $(CLANG_BUILD) --output-on-failure -j $(JOBS)

# The libFuzzer targets, FUZZ_SECONDS (default 30) seconds each; see scripts/fuzz.sh.
fuzz: deps
	@FUZZ_BUILD=$(FUZZ_BUILD) JOBS=$(JOBS) scripts/fuzz.sh

demo: build
	@scripts/demo.sh $(BUILD)

bench: build web npm
	@WEB_BUILD=$(WEB_BUILD) scripts/bench.sh $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(RELEASE_BUILD) $(CLANG_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
