# The usual verbs. Everything else lives in scripts/ and CMakeLists.txt.
JOBS ?= $(shell nproc)

.PHONY: run build windows test test-host test-renderer test-page test-e2e test-windows clean

run: build
	./build/release/norvane-markdown $(ARGS)

build:
	scripts/install-deps.sh run
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target norvane-markdown

# The Windows program, cross-built with mingw-w64: build/windows/dist/ holds
# norvane-markdown.exe and WebView2Loader.dll.
windows:
	scripts/install-deps.sh windows
	scripts/build-windows.sh norvane-markdown
	@test -f build/windows/dist/norvane-markdown.exe && test -f build/windows/dist/WebView2Loader.dll || \
	  { echo "the Windows program was not built: it needs the .NET SDK (dotnet) for the WebView2 SDK" >&2; exit 1; }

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
