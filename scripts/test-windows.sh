#!/usr/bin/env bash
# Cross-builds the Windows program and the test program of its core and Win32 layer
# with mingw-w64, checks the program's imports, and runs the tests under wine64 on a
# private Xvfb display (Wine's clipboard, icons and message boxes need one). The Wine
# prefix and temporary files stay inside the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows

scripts/build-windows.sh
# Without the WebView2 SDK (no .NET SDK here) the program is not built; its tests skip.
if [ -f "$build/dist/norvane-markdown.exe" ]; then
  tests/windows/check-imports.sh "$build/dist/norvane-markdown.exe"
fi

export WINEPREFIX="$PWD/$build/wine-prefix" TMPDIR="$PWD/$build/tmp" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$TMPDIR"
# Debian's wine64 has no "wine" command. The prefix is made once (about 13 s); the
# Wine server goes with the display when the tests end.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  wine=/usr/lib/wine/wine64
  [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot --init >/dev/null 2>&1
  status=0
  "$wine" "$0" "$@" || status=$?
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  exit $status
' "$build/windows_tests.exe" "$@"
