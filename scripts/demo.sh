#!/usr/bin/env bash
# Shows the macro at work on the sample crate in examples/demo: prints the
# Markdown it expands to, then renders the crate's documentation, whose
# feature list comes from the comments in examples/demo/Cargo.toml.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/offline-registry.sh

# The demo's `color` feature writes colour codes: only to a terminal, and not
# when NO_COLOR is set.
features=verbose
if [ -t 1 ] && [ -z "${NO_COLOR:-}" ]; then
  features=color,verbose
fi
echo "== examples/demo/Cargo.toml, as quillmark::quillmark!(feature_label = \"\`{feature}\`\") documents it:"
cargo run -q -p quillmark-demo --features "$features"
echo
cargo doc -q -p quillmark-demo --no-deps
echo "== the rendered documentation: $(pwd)/target/doc/quillmark_demo/index.html"
