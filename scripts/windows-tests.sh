#!/usr/bin/env bash
# The Windows build, tested under Wine: cross-builds the CMake tree with
# MinGW-w64 (GoogleTest built from Debian's sources) and cargo-quillmark for
# x86_64-pc-windows-gnu with Debian's rustc 1.63, checks that the programs
# need no DLL beyond Windows' own, and runs under wine64 the C++ tests, the
# command-line tests against quillmark.exe, and cargo-quillmark.exe's entry
# and its run on the demo crate.
#
#   scripts/windows-tests.sh
#
# Fails when a test fails twice (a failed test runs once more, alone), and
# when a suite ran nothing. Needs
# g++-mingw-w64-x86-64-posix, wine64, wine, googletest, Debian's rustc and
# cargo, and libstd-rust-dev-windows (installed when missing); the Wine prefix
# is scripts/wine-run.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows

step() { printf '\n--- %s (%ss)\n' "$*" "$SECONDS"; }

scripts/install-deps.sh cmake ninja-build python3 googletest g++-mingw-w64-x86-64-posix wine64 wine \
  rustc cargo libstd-rust-dev-windows
cargo_build=build/cargo-windows
cargo_quillmark="$cargo_build/x86_64-pc-windows-gnu/debug/cargo-quillmark.exe"

step "cross build (MinGW-w64)"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Debug -DQUILLMARK_WERROR=ON \
  -DQUILLMARK_GTEST_SOURCE_DIR=/usr/src/googletest
cmake --build "$build"

step "cargo-quillmark for x86_64-pc-windows-gnu (Debian's rustc 1.63)"
scripts/offline-registry.sh
# The POSIX-threads MinGW compiler and linker, whatever the system's default.
RUSTC=/usr/bin/rustc \
  CXX_x86_64_pc_windows_gnu=x86_64-w64-mingw32-g++-posix \
  AR_x86_64_pc_windows_gnu=x86_64-w64-mingw32-ar \
  CARGO_TARGET_X86_64_PC_WINDOWS_GNU_LINKER=x86_64-w64-mingw32-gcc-posix \
  CARGO_TARGET_DIR="$cargo_build" \
  /usr/bin/cargo build --target x86_64-pc-windows-gnu --features cli

step "the programs import only Windows' own DLLs"
status=0
while IFS= read -r program; do
  if x86_64-w64-mingw32-objdump -p "$program" |
    grep -iE 'DLL Name: (libstdc\+\+|libgcc|libwinpthread)'; then
    echo "windows-tests: $program needs MinGW's DLLs" >&2
    status=1
  fi
done < <(find "$build" -name '*.exe' -not -path '*/CMakeFiles/*'; echo "$cargo_quillmark")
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

first_run=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || first_run=$?
# The reasons of the skipped tests, read before a rerun replaces ctest's log.
python3 scripts/skipped-tests.py "$build"
if [ "$first_run" -ne 0 ]; then
  # With many programs starting under Wine at once, one of them has exited at
  # once having printed nothing: seen once, on a fresh machine, and not again
  # in thirty runs of the suite here, loaded or not. The tests that failed run
  # again, one at a time, and fail the step if they fail again; their first
  # failure stays above in the log.
  echo "windows-tests: running the tests that failed again, one at a time" >&2
  ctest --test-dir "$build" --output-on-failure --rerun-failed -j 1
fi
# A suite without tests passes in ctest; here it fails.
for suite in engine platform frontend cli; do
  count="$(ctest --test-dir "$build" -N -R "^$suite\\." | sed -n 's/^Total Tests: //p')"
  if [ "${count:-0}" -eq 0 ]; then
    echo "windows-tests: no $suite tests ran" >&2
    exit 1
  fi
done

step "cargo-quillmark.exe: its entry, and the demo crate"
QUILLMARK_WINE=1 python3 tests/cli/test_entries.py scripts/wine-run.sh "$cargo_quillmark"
# The demo's README is in step and its lint is clean; the list is byte for
# byte what quillmark.exe prints.
scripts/wine-run.sh "$cargo_quillmark" quillmark --check examples/demo/README.md \
  --lint examples/demo </dev/null
cmp <(scripts/wine-run.sh "$cargo_quillmark" quillmark examples/demo </dev/null) \
  <(scripts/wine-run.sh "$build/cli/quillmark.exe" examples/demo </dev/null)

# The workspace run over a given list of members is among the C++ tests
# above (cli.WorkspaceRun); the one through cargo is not run here.
echo "windows-tests: skipped tests/cargo/test_workspace.py: it runs cargo, which lists the" \
  "members and cannot run under Wine"

step "done"
