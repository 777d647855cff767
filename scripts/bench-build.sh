#!/usr/bin/env bash
# What quillmark costs a cold cargo build, and rustc's time for its calls.
#
#   scripts/bench-build.sh [--quick] [--compare TREE]
#
# The crates are bench/crates/, copied into a temporary folder: a crate of
# two documented features that uses quillmark (with-quillmark), the same
# crate using a trivial proc-macro (with-trivial) and using the fair peer of
# a macro written in C++, a proc-macro whose build script compiles one small
# .cpp with cc (with-cc-peer), and a crate with serde_json, without and with
# quillmark (real, real-quillmark).
#
# Sections: a cold `cargo build` of the three first crates, in the dev and
# the release profile, BENCH_ROUNDS rounds (3) alternating, each with a
# fresh target folder, and the ratio of quillmark's median to the peer's
# (target: at most 1.5x); the quillmark crate again when cc is built
# already; the serde_json crate without and with quillmark; cargo's
# unit-by-unit timings of one quillmark build; and rustc's time for
# examples/demo with the macro beside the same crate with the expansion
# pasted in as a literal.
#
# --compare TREE also builds with-quillmark against TREE (a folder, or a
# commit checked out into a temporary git worktree) in the same rounds of
# the cold builds, so that the two trees' build costs stand side by side.
# --quick: one round, and fewer rustc replays.
# Environment: CARGO (default ~/.cargo/bin/cargo), BENCH_ROUNDS,
# BENCH_BUILD_DIR (the CMake build folder whose command pastes the
# expansion, default build/bench). cargo is pointed at Debian's crate
# registry with --config flags, offline.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
# shellcheck source=bench/lib.sh
. bench/lib.sh

quick=0
compare_tree=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --compare)
      compare_tree=${2:?bench-build.sh: --compare needs a folder or a commit}
      shift
      ;;
    --compare=*) compare_tree=${1#--compare=} ;;
    -h | --help)
      print_help
      exit 0
      ;;
    *)
      echo "bench-build.sh: unknown argument $1" >&2
      exit 2
      ;;
  esac
  shift
done

find_cargo
rounds="${BENCH_ROUNDS:-3}"
[ "$quick" -eq 1 ] && rounds=1
build_dir="${BENCH_BUILD_DIR:-build/bench}"

section "build cost"
if [ -z "$cargo" ]; then
  echo "skipped: needs cargo"
  exit 0
fi
scripts/install-deps.sh librust-cc-dev libtomlplusplus-dev
work="$(mktemp -d "${TMPDIR:-/tmp}/quillmark-bench.XXXXXX")"
cleanup() {
  rm -rf "$work"
  remove_tree_worktrees
}
trap cleanup EXIT

# Debian's crate registry instead of crates.io, for crates outside the
# repository (whose .cargo/config.toml does not reach them).
cargo_flags=(--offline
  --config 'source.crates-io.replace-with="debian"'
  --config 'source.debian.directory="/usr/share/cargo/registry"')
echo "cargo: $cargo ${cargo_flags[*]}"

# copy_crate NAME DIR [QUILLMARK-TREE]: bench/crates/NAME into DIR, its
# quillmark dependency pointed at the tree given (this one by default).
copy_crate() {
  mkdir -p "$(dirname "$2")"
  cp -R "bench/crates/$1" "$2"
  sed -i "s|path = \"../../..\"|path = \"${3:-$root}\"|" "$2/Cargo.toml"
}
for name in with-quillmark trivial-macro with-trivial cc-peer-macro with-cc-peer real \
  real-quillmark; do
  copy_crate "$name" "$work/$name"
done
pairs=(trivial:with-trivial peer:with-cc-peer quill:with-quillmark)
if [ -n "$compare_tree" ]; then
  tree_source "$compare_tree"
  # A folder of its own, so that cargo resolves the dependency afresh.
  copy_crate with-quillmark "$work/other/with-quillmark" "$tree_src"
  pairs+=(other:other/with-quillmark)
  echo "this tree: $(tree_commit .); the other: $compare_tree ($(tree_commit "$tree_src"))"
fi

cold_build() { # crate-dir target-dir [cargo build flags]
  local dir=$1 target=$2
  shift 2
  rm -rf "$target"
  local start end
  start=$(now)
  (cd "$dir" && CARGO_TARGET_DIR="$target" "$cargo" build --quiet "${cargo_flags[@]}" "$@")
  end=$(now)
  elapsed "$start" "$end"
}

# The same build when cc (and all but quillmark and the crate) is built
# already, as in most real dependency graphs.
warm_cc_build() { # crate-dir target-dir
  (cd "$1" && CARGO_TARGET_DIR="$2" "$cargo" build --quiet "${cargo_flags[@]}")
  (cd "$1" && CARGO_TARGET_DIR="$2" "$cargo" clean --quiet -p quillmark -p with-quillmark \
    "${cargo_flags[@]}")
  local start end
  start=$(now)
  (cd "$1" && CARGO_TARGET_DIR="$2" "$cargo" build --quiet "${cargo_flags[@]}")
  end=$(now)
  elapsed "$start" "$end"
}

ratio() { # label times peer-times
  awk -v n="$1" -v q="$(python3 bench/stats.py median "$2")" \
    -v t="$(python3 bench/stats.py median "$3")" 'BEGIN {
    r = q / t; printf "  %s / cc peer, medians: %.2fx (target <= 1.5x): %s\n",
      n, r, (r <= 1.5 ? "met" : "MISSED") }'
}

for profile in dev release; do
  flags=()
  [ "$profile" = release ] && flags=(--release)
  section "build cost: cold cargo build ($profile profile, $(nproc) cores, $rounds rounds, alternating)"
  for pair in "${pairs[@]}"; do : >"$work/${pair%%:*}-$profile.times"; done
  for ((r = 1; r <= rounds; r++)); do
    for pair in "${pairs[@]}"; do
      name=${pair%%:*}
      cold_build "$work/${pair#*:}" "$work/target-$name" ${flags[@]+"${flags[@]}"} \
        >>"$work/$name-$profile.times"
    done
  done
  echo "  crate with a trivial proc-macro:  $(python3 bench/stats.py summary "$work/trivial-$profile.times")"
  echo "  crate with the one-file cc peer:  $(python3 bench/stats.py summary "$work/peer-$profile.times")"
  echo "  crate with quillmark:             $(python3 bench/stats.py summary "$work/quill-$profile.times")"
  ratio "quillmark ($(tree_commit .))" "$work/quill-$profile.times" "$work/peer-$profile.times"
  if [ -n "$compare_tree" ]; then
    echo "  crate with quillmark of $compare_tree: $(python3 bench/stats.py summary "$work/other-$profile.times")"
    ratio "quillmark ($(tree_commit "$tree_src"))" "$work/other-$profile.times" \
      "$work/peer-$profile.times"
  fi
done

section "build cost: quillmark and the crate alone, every other crate (cc) built already (dev profile, $rounds rounds)"
: >"$work/warm.times"
for ((r = 1; r <= rounds; r++)); do
  warm_cc_build "$work/with-quillmark" "$work/target-warm" >>"$work/warm.times"
done
echo "  crate with quillmark, the rest prebuilt: $(python3 bench/stats.py summary "$work/warm.times")"

section "build cost: a crate with dependencies (serde_json), cold, dev profile, $rounds rounds"
: >"$work/real.times"
: >"$work/real-quillmark.times"
for ((r = 1; r <= rounds; r++)); do
  cold_build "$work/real" "$work/target-real" >>"$work/real.times"
  cold_build "$work/real-quillmark" "$work/target-real-quillmark" >>"$work/real-quillmark.times"
done
echo "  without quillmark: $(python3 bench/stats.py summary "$work/real.times")"
echo "  with quillmark:    $(python3 bench/stats.py summary "$work/real-quillmark.times")"
awk -v a="$(python3 bench/stats.py min "$work/real.times")" \
  -v b="$(python3 bench/stats.py min "$work/real-quillmark.times")" \
  'BEGIN { printf "  quillmark adds %+.2f s (fastest runs)\n", b - a }'

# Where the quillmark build spends its time, unit by unit (cargo --timings).
(cd "$work/with-quillmark" &&
  CARGO_TARGET_DIR="$work/target-timings" "$cargo" build --quiet --timings "${cargo_flags[@]}") \
  2>/dev/null
for timing_html in "$work"/target-timings/cargo-timings/cargo-timing-*.html; do
  [ -f "$timing_html" ] || continue
  echo "  units of one cold quillmark build (cargo --timings, dev profile, seconds):"
  python3 bench/cargo_timings.py "$timing_html"
  break
done

section "build cost: rustc on examples/demo, macro vs pasted literal"
cli="$build_dir/cli/quillmark"
if [ ! -x "$cli" ]; then
  cmake --preset bench -B "$build_dir" >/dev/null
  cmake --build "$build_dir" --target quillmark_cli >/dev/null
fi

# The exact rustc command cargo runs for the demo's library, with its
# environment, replayed on its own so cargo's overhead stays out; without
# incremental compilation, so every replay compiles the crate in full.
# shellcheck disable=SC2016 # the backquotes are cargo's, not the shell's
rustc_command() { # crate-dir target-dir
  (cd "$1" && CARGO_INCREMENTAL=0 CARGO_TARGET_DIR="$2" "$cargo" build --lib "${cargo_flags[@]}" \
    >/dev/null 2>&1)
  touch "$1/src/lib.rs"
  (cd "$1" && CARGO_INCREMENTAL=0 CARGO_TARGET_DIR="$2" "$cargo" build --lib -vv \
    "${cargo_flags[@]}" 2>&1) |
    grep -E 'Running `.*--crate-name quillmark_demo ' | tail -n 1 |
    sed -E 's/^[^`]*`//; s/`$//'
}
reps=$([ "$quick" -eq 1 ] && echo 3 || echo 10)
# The demo's own manifest, then the largest manifest of the corpus that the
# macro documents: the replayed rustc reads whatever Cargo.toml the crate
# folder holds by then, and cargo, which could not resolve its
# dependencies, is no longer involved.
largest=""
while IFS= read -r manifest; do
  if "$cli" "$manifest" >/dev/null 2>&1; then
    largest=$manifest
    break
  fi
done < <(ls -S tests/fixtures/corpus/*.toml 2>/dev/null)
for manifest in demo ${largest:+"$largest"}; do
  if [ "$manifest" = demo ]; then
    label="demo manifest"
  else
    label="$(basename "$manifest") ($(wc -c <"$manifest") bytes)"
  fi
  for variant in macro literal; do
    dir="$work/expand-$variant"
    rm -rf "$dir"
    cp -R examples/demo "$dir"
    sed -i "s|path = \"../..\"|path = \"$root\"|" "$dir/Cargo.toml"
    command=$(rustc_command "$dir" "$work/target-expand-$variant")
    if [ -z "$command" ]; then
      echo "  $variant: could not capture the rustc command" >&2
      continue 2
    fi
    [ "$manifest" = demo ] || cp -L "$manifest" "$dir/Cargo.toml"
    [ "$variant" = literal ] && python3 bench/paste_expansion.py "$dir" "$root/$cli"
    : >"$work/expand-$variant.times"
    for ((i = 0; i < reps; i++)); do
      start=$(now)
      (cd "$dir" && eval "$command") >/dev/null 2>&1
      end=$(now)
      elapsed "$start" "$end" >>"$work/expand-$variant.times"
    done
  done
  echo "  $label, the demo's two quillmark! calls:"
  for variant in macro literal; do
    printf '    rustc, %-8s %s\n' "$variant:" \
      "$(python3 bench/stats.py summary "$work/expand-$variant.times")"
  done
  awk -v m="$(python3 bench/stats.py min "$work/expand-macro.times")" \
    -v l="$(python3 bench/stats.py min "$work/expand-literal.times")" \
    'BEGIN { printf "    macro costs %+.1f ms over the literal (%.2fx)\n", (m - l) * 1000, m / l }'
done
