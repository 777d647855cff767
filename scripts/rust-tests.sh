#!/usr/bin/env bash
# The macro as rustc loads it: the cargo tests (UI diagnostics, expansions
# through the compiler, hostile manifests), the command's reading of real
# manifests against cargo's, the demo crate and its rendered
# docs, the packaged crate built on its own, a user's crate built with the
# compilers and flags users set, a crate made from the README's snippets
# alone, and the same tests with the oldest supported
# toolchain (Debian's rustc 1.63 and cargo 1.65).
#
#   scripts/rust-tests.sh            everything
#   scripts/rust-tests.sh --no-msrv  without the old-toolchain run
#
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

msrv=1
for arg in "$@"; do
  case "$arg" in
    --no-msrv) msrv=0 ;;
    *)
      echo "usage: $0 [--no-msrv]" >&2
      exit 2
      ;;
  esac
done

step() { printf '\n--- %s\n' "$*"; }

scripts/offline-registry.sh

step "cargo test"
# Everything builds (the demo too); the tests are the integration tests.
cargo build -q --workspace --all-targets
cargo test -p quillmark --lib
cargo test -p quillmark --test '*'

step "the command reads manifests as cargo does"
agreement=tests/cargo/test_cargo_agreement.py
# shellcheck disable=SC2046  # one package a word
scripts/install-deps.sh $(python3 "$agreement" --packages)
cargo build -q --features cli --bin cargo-quillmark
python3 "$agreement" target/debug/cargo-quillmark

step "a crate that uses the macro builds no dependency of the command"
# serde_json comes with the cli feature only.
extra=$(cargo tree -q -e normal -p quillmark --prefix none | grep -v '^quillmark ' || true)
if [ -n "$extra" ]; then
  echo "rust-tests: the macro alone depends on: $extra" >&2
  exit 1
fi
cargo tree -q -e normal -p quillmark --prefix none --features cli | grep -q '^serde_json '

step "the command over workspaces, as cargo lists their members"
python3 tests/cargo/test_workspace.py target/debug/cargo-quillmark
# This repository's own workspace, as its CI would check it.
PATH="$PWD/target/debug:$PATH" cargo quillmark --workspace --check --lint

step "the cargo-built command's entry"
python3 tests/cli/test_entries.py target/debug/cargo-quillmark

step "demo: run it, and check that rustdoc renders its feature list"
cargo run -q -p quillmark-demo
cargo doc -q -p quillmark-demo --no-deps
html=target/doc/quillmark_demo/index.html
for needle in \
  'id="platform"' \
  'id="output"' \
  '<li><strong><code>std</code></strong> <em>(enabled by default)</em>' \
  '<li><strong><code>color</code></strong> —  Colour the report' \
  '<li><strong><code>demo-palette</code></strong> —'; do
  if ! grep -qF -- "$needle" "$html"; then
    echo "rust-tests: $html lacks: $needle" >&2
    exit 1
  fi
done
echo "feature list rendered in $html"
# Colour codes go to a terminal only; here the demo writes to a pipe.
if scripts/demo.sh | grep -q $'\x1b'; then
  echo "rust-tests: scripts/demo.sh wrote colour codes to a pipe" >&2
  exit 1
fi

step "packaged crate: every file the build needs is in it"
cargo package -q --no-verify --allow-dirty
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
version=$(sed -n 's/^version = "\(.*\)"$/\1/p' Cargo.toml | head -n 1)
tar -xzf "target/package/quillmark-$version.crate" -C "$unpacked"
if [ -f .cargo/config.toml ]; then
  mkdir -p "$unpacked/.cargo"
  cp .cargo/config.toml "$unpacked/.cargo/"
fi
(cd "$unpacked/quillmark-$version" && cargo build -q && cargo build -q --features cli --bin cargo-quillmark)
echo "the packaged crate builds"

step "a user's crate built with the compilers and flags users set, and rebuilt after their edits"
scripts/install-deps.sh clang libc++-dev libc++abi-dev
python3 tests/build/test_user_builds.py
python3 tests/build/test_readme_snippets.py

if [ "$msrv" -eq 1 ]; then
  step "oldest supported toolchain: Debian's rustc 1.63 with cargo 1.65"
  if [ ! -x /usr/bin/cargo ] || [ ! -x /usr/bin/rustc ]; then
    scripts/install-deps.sh rustc cargo || true  # without them the run below is skipped
  fi
  if [ "$(command -v cargo)" = /usr/bin/cargo ]; then
    echo "cargo on the PATH is already /usr/bin/cargo: tested above"
  elif [ -x /usr/bin/cargo ] && [ -x /usr/bin/rustc ]; then
    /usr/bin/rustc --version
    # ~/.cargo/bin usually comes first on the PATH: name every tool.
    export RUSTC=/usr/bin/rustc RUSTDOC=/usr/bin/rustdoc CARGO_TARGET_DIR=target/msrv
    /usr/bin/cargo build -q --workspace --all-targets
    /usr/bin/cargo test -p quillmark --lib --test '*'
    /usr/bin/cargo build -q --features cli --bin cargo-quillmark
    CARGO=/usr/bin/cargo python3 tests/cargo/test_workspace.py target/msrv/debug/cargo-quillmark
    CARGO=/usr/bin/cargo python3 tests/build/test_user_builds.py
    CARGO=/usr/bin/cargo python3 tests/build/test_readme_snippets.py
  else
    echo "rust-tests: /usr/bin/cargo and /usr/bin/rustc are missing; the old-toolchain run is skipped" >&2
  fi
fi
