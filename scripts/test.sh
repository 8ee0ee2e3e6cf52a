#!/usr/bin/env bash
# Builds the test variant and runs the suites: host (CTest), renderer and page
# (node --test), the real-window tests under a private Xvfb and D-Bus session, and
# the Windows layer cross-built and run under Wine (scripts/test-windows.sh).
#   scripts/test.sh [all|host|renderer|page|e2e|windows]
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
jobs=$(nproc)

build_test_variant() {
  cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVANE_TEST_CONTROL=ON -DNORVANE_BUILD_TESTS=ON >/dev/null
  # Only what the suites run: the release program is not among it.
  cmake --build build/test -j "$jobs" --target host_tests norvane-markdown-test
}

run_host() { (cd build/test && ctest --output-on-failure -j "$jobs"); }
run_renderer() { node --test tests/renderer/; }
# Page test files each start their own browser and share nothing, so a few run at once;
# real windows share one display and stay one at a time.
page_files_at_once=$(( jobs < 4 ? jobs : 4 ))
run_page() { node --test --test-concurrency="$page_files_at_once" tests/page/; }
run_e2e() {
  # Windows need a display; a test machine has none, so bring a private one.
  NORVANE_PROGRAM="$PWD/build/test/norvane-markdown-test" \
    xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
    node --test --test-concurrency=1 tests/e2e/
}

case "$what" in
  all)
    build_test_variant
    run_host
    run_renderer
    run_page
    run_e2e
    scripts/test-windows.sh
    ;;
  host) build_test_variant; run_host ;;
  renderer) run_renderer ;;
  page) run_page ;;
  e2e) build_test_variant; run_e2e ;;
  windows) scripts/test-windows.sh ;;
  *) echo "unknown suite: $what" >&2; exit 2 ;;
esac
