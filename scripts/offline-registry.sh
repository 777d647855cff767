#!/usr/bin/env bash
# Points cargo at Debian's crate registry when crates.io is out of reach.
#
# Writes .cargo/config.toml at the repository root (not committed) with a source
# replacement; cargo reads it from every folder below the root, including the
# nested builds of trybuild under target/ (a CARGO_TARGET_DIR outside the
# repository does not see it). Leaves an existing file alone, so it can run any
# number of times. Installs the Debian crate packages the build and
# the tests need when they are missing (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

registry=/usr/share/cargo/registry
config=.cargo/config.toml
# cc builds the macro; trybuild runs the UI tests; serde_json reads
# `cargo metadata` for the command built with the `cli` feature.
packages=(librust-cc-dev librust-trybuild-dev librust-serde-json-dev)

crates_io_reachable() {
  if command -v curl >/dev/null 2>&1; then
    curl --silent --output /dev/null --max-time 5 https://index.crates.io/config.json
  else
    timeout 5 bash -c 'exec 3<>/dev/tcp/index.crates.io/443' 2>/dev/null
  fi
}

if [ -f "$config" ]; then
  # Written earlier (by this script or by hand): make sure the crates are there.
  grep -q "$registry" "$config" || exit 0
elif crates_io_reachable; then
  exit 0
fi

scripts/install-deps.sh "${packages[@]}" || true  # a registry laid out by hand also serves

if [ ! -d "$registry" ]; then
  echo "offline-registry: crates.io is out of reach and $registry does not exist" >&2
  exit 1
fi

[ -f "$config" ] && exit 0
mkdir -p .cargo
cat >"$config" <<TOML
# Written by scripts/offline-registry.sh: crates.io was out of reach, so crates
# come from Debian's packaged registry. Delete this file to use crates.io again.
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "$registry"
TOML
echo "offline-registry: cargo now uses $registry" >&2
