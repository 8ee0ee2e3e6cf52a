#!/usr/bin/env bash
# Installs what building, running and testing Norvane Markdown needs, and only what is missing
# (a Chinese font among it, as the interface is in Simplified Chinese, and a font of the
# editor's own monospace stack).
# Usage: scripts/install-deps.sh [run|test|windows]
#   run: build + start; test: also the test tools; windows: the Windows cross-build (the
#   WebView2 SDK comes from the package registry through the .NET SDK of this machine)
set -euo pipefail
cd "$(dirname "$0")/.."

want=run
case "${1:-}" in test|windows) want=$1 ;; esac

build_pkgs="g++ cmake make pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev
  libbrotli-dev libsodium-dev libcurl4-openssl-dev libsimdjson-dev libjs-codemirror terser libfontconfig-dev"
run_pkgs="libgl1-mesa-dri dbus xdg-utils fonts-wqy-microhei fonts-jetbrains-mono"
test_pkgs="googletest libgtest-dev xvfb xauth xdotool xclip x11-utils imagemagick
  python3 python3-xlib python3-gi chromium minisign openssl g++-mingw-w64-x86-64-posix wine64"

windows_pkgs="g++ cmake make nlohmann-json3-dev libbrotli-dev libjs-codemirror terser g++-mingw-w64-x86-64-posix"

pkgs="$build_pkgs $run_pkgs"
[ "$want" = test ] && pkgs="$pkgs $test_pkgs"
[ "$want" = windows ] && pkgs="$windows_pkgs"

missing=()
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js may come from elsewhere with its own npm; Debian's npm conflicts with such a build.
if [ "$want" = test ] && ! command -v npm >/dev/null; then missing+=(nodejs npm); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$want" = test ] && [ -f package.json ]; then
  if [ ! -d node_modules ] || [ package.json -nt node_modules ] || \
     { [ -f package-lock.json ] && [ package-lock.json -nt node_modules ]; }; then
    if [ -f package-lock.json ]; then npm ci --no-audit --no-fund; else npm install --no-audit --no-fund; fi
    touch node_modules
  fi
fi
