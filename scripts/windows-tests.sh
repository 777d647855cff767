#!/usr/bin/env bash
# The Windows build, tested under Wine: cross-builds the CMake tree with
# MinGW-w64 (GoogleTest built from Debian's sources), checks that the
# programs need no DLL beyond Windows' own, and runs under wine64 the C++
# tests and the command-line tests against quillmark.exe.
#
#   scripts/windows-tests.sh
#
# Fails when a test fails, and when a suite ran nothing. Needs
# g++-mingw-w64-x86-64-posix, wine64, wine and googletest (installed when
# missing); the Wine prefix is scripts/wine-run.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows

step() { printf '\n--- %s (%ss)\n' "$*" "$SECONDS"; }

scripts/install-deps.sh cmake ninja-build python3 googletest g++-mingw-w64-x86-64-posix wine64 wine

step "cross build (MinGW-w64)"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Debug -DQUILLMARK_WERROR=ON \
  -DQUILLMARK_GTEST_SOURCE_DIR=/usr/src/googletest
cmake --build "$build"

step "the programs import only Windows' own DLLs"
status=0
while IFS= read -r program; do
  if x86_64-w64-mingw32-objdump -p "$program" |
    grep -iE 'DLL Name: (libstdc\+\+|libgcc|libwinpthread)'; then
    echo "windows-tests: $program needs MinGW's DLLs" >&2
    status=1
  fi
done < <(find "$build" -name '*.exe' -not -path '*/CMakeFiles/*')
[ "$status" -eq 0 ]

step "tests under Wine"
# One wineserver for every run: without it each program waits about three
# seconds for Wine's background processes to end. The warm-up run starts
# those processes with its output going nowhere, so that they hold no test's
# pipes open. A server left running for this checkout's prefix is replaced.
if ! scripts/wine-run.sh --wineserver -p 2>/dev/null; then
  scripts/wine-run.sh --wineserver -k 2>/dev/null || true
  scripts/wine-run.sh --wineserver -w
  scripts/wine-run.sh --wineserver -p
fi
trap 'scripts/wine-run.sh --wineserver -k 2>/dev/null || true' EXIT
scripts/wine-run.sh "$build/cli/quillmark.exe" --version >/dev/null 2>&1 </dev/null

ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# A suite without tests passes in ctest; here it fails.
for suite in engine platform frontend cli; do
  count="$(ctest --test-dir "$build" -N -R "^$suite\\." | sed -n 's/^Total Tests: //p')"
  if [ "${count:-0}" -eq 0 ]; then
    echo "windows-tests: no $suite tests ran" >&2
    exit 1
  fi
done
step "done"
