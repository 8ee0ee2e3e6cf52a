#!/usr/bin/env bash
# Cross-builds for Windows with mingw-w64 into build/windows: the program (with
# WebView2Loader.dll beside it in build/windows/dist/, the WebView2 SDK restored on
# the way) and, unless the targets are named, the test program of the Windows layer.
#   scripts/build-windows.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows
jobs=${JOBS:-$(nproc)}

cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "$jobs" "${targets[@]}"
