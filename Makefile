# The usual verbs. Everything else lives in scripts/ and CMakeLists.txt.
JOBS ?= $(shell nproc)

.PHONY: run build test test-host test-renderer test-page test-e2e test-windows clean

run: build
	./build/release/norvane-markdown $(ARGS)

build:
	scripts/install-deps.sh run
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target norvane-markdown

test:
	scripts/install-deps.sh test
	scripts/test.sh all

test-host test-renderer test-page test-e2e:
	scripts/test.sh $(@:test-%=%)

# The Windows layer: cross-built with mingw-w64 and tested under Wine.
test-windows:
	scripts/install-deps.sh test
	scripts/test.sh windows

clean:
	rm -rf build
