#!/usr/bin/env bash
# Runs every test: the C++ unit and CLI tests (CTest) and the end-to-end tests
# through rustc (cargo test). Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake --preset debug
cmake --build --preset debug
ctest --preset debug
# ctest names a skipped test without its reason, and a Python suite's skipped
# cases not at all: one line each, with the reason.
python3 scripts/skipped-tests.py build/debug

scripts/rust-tests.sh
