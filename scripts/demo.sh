#!/usr/bin/env bash
# Shows the macro at work on the sample crate in examples/demo: prints the
# Markdown it expands to, then renders the crate's documentation, whose
# feature list comes from the comments in examples/demo/Cargo.toml.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/offline-registry.sh

echo "== examples/demo/Cargo.toml, as quillmark::quillmark!() documents it:"
cargo run -q -p quillmark-demo --features color,verbose
echo
cargo doc -q -p quillmark-demo --no-deps
echo "== the rendered documentation: $(pwd)/target/doc/quillmark_demo/index.html"
