#!/usr/bin/env bash
# The program must start on a plain Windows 10: every DLL its import table names is
# one that every Windows 10 has, and the WebView2 loader is not among them (it is
# loaded at run time, so that its absence ends in a clear notice).
#   tests/windows/check-imports.sh PROGRAM.exe
set -euo pipefail
program=$1
allowed="advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll
  shell32.dll shlwapi.dll user32.dll uxtheme.dll version.dll"
imports=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || { echo "imports: none read from $program"; exit 1; }
passed=0 failed=0
for dll in $imports; do
  if printf '%s\n' $allowed | grep -qx "$dll"; then
    passed=$((passed + 1))
  else
    echo "imports: $program needs $dll, which a plain Windows 10 may lack"
    failed=$((failed + 1))
  fi
done
echo "imports: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
