#!/usr/bin/env bash
# Benchmarks quillmark and prints every figure that BENCHMARKS.md reports.
#
#   scripts/bench.sh [--quick] [--hugetlb] [--runtime-only | --build-only] [--compare TREE]
#
# Sections:
#   machine     CPU model, cores, compiler and tool versions
#   runtime     builds the `bench` preset into build/bench, writes the synthetic
#               manifests into bench/data/ (1, 10 and 100 MB plus worst cases)
#               and runs build/bench/bench/quillmark_bench on them: the CLI
#               spawned on each file, then in memory a line count, process_toml
#               and a toml++ parse of the same bytes; results also go to
#               bench/data/results.tsv; then process_toml alone in a loop on
#               the largest manifest (build/bench/bench/quillmark_engine_loop),
#               with the page faults of each call
#   build cost  a cold `cargo build` of a small crate using the quillmark macro
#               beside the same crate using a trivial proc-macro and using a
#               proc-macro whose build script compiles one small .cpp with cc
#               (the fair peer of a macro written in C++), with cargo's
#               unit-by-unit timings of one quillmark build; rustc's time for
#               examples/demo with the macro beside the same crate with the
#               expansion pasted in as a literal
#
# --compare TREE also measures a second tree side by side with this one, in
# the same run, on the same files: TREE is a source folder, or a commit that
# is checked out into a temporary git worktree (removed at the end). Both
# trees' `quillmark_engine_loop` and CLI run in turn, five times each:
# process_toml's best warm call, the CLI's wall time and peak RSS (under
# /usr/bin/time), the hash of each CLI's Markdown, with a toml++ full parse
# and `wc -l` of the same files as anchors.
# --quick uses 1 and 10 MB manifests, shorter timings and one build round.
# --hugetlb runs that loop and the harness (on the realistic manifests) a
# second time with GLIBC_TUNABLES=glibc.malloc.hugetlb=1 (glibc 2.35+: malloc
# asks for transparent huge pages); the CLI runs of the harness inherit it.
# That is a setting of the process, not of quillmark; the default run is plain.
# Environment: CARGO (default ~/.cargo/bin/cargo), BENCH_CPU (the core the
# runtime section is pinned to, default 2), BENCH_ROUNDS (build rounds, 3),
# BENCH_BUILD_DIR (the CMake build folder, default build/bench).
# Nothing is installed but Debian packages (toml++, through install-deps.sh);
# cargo is pointed at Debian's crate registry with --config flags, offline.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

quick=0
hugetlb=0
run_runtime=1
run_build=1
compare_tree=""
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  arg=${args[$i]}
  case "$arg" in
    --compare)
      i=$((i + 1))
      compare_tree=${args[$i]:-}
      [ -n "$compare_tree" ] || { echo "bench.sh: --compare needs a folder or a commit" >&2; exit 2; }
      ;;
    --compare=*) compare_tree=${arg#--compare=} ;;
    --quick) quick=1 ;;
    --hugetlb) hugetlb=1 ;;
    --runtime-only) run_build=0 ;;
    --build-only) run_runtime=0 ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "bench.sh: unknown argument $arg" >&2
      exit 2
      ;;
  esac
done

cargo="${CARGO:-$HOME/.cargo/bin/cargo}"
[ -x "$cargo" ] || cargo="$(command -v cargo || true)"
rustc="$(dirname "$cargo")/rustc"
[ -x "$rustc" ] || rustc="$(command -v rustc || true)"
cpu="${BENCH_CPU:-2}"
rounds="${BENCH_ROUNDS:-3}"
[ "$quick" -eq 1 ] && rounds=1
build_dir="${BENCH_BUILD_DIR:-build/bench}"
data=bench/data

section() { printf '\n==== %s\n' "$*"; }

# The commit of the tree in folder $1, marked when it has uncommitted changes.
tree_commit() {
  local commit
  commit=$(git -C "$1" rev-parse --short HEAD 2>/dev/null || echo unknown)
  git -C "$1" diff --quiet HEAD 2>/dev/null || commit="$commit (with uncommitted changes)"
  echo "$commit"
}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

# Median and minimum of the numbers on standard input, one a line.
stats() {
  sort -g | awk '{ v[NR] = $1 } END { printf "min %.3f s, median %.3f s over %d", v[1], v[int((NR + 1) / 2)], NR }'
}

pin() {
  if command -v taskset >/dev/null 2>&1 && taskset -c "$cpu" true 2>/dev/null; then
    taskset -c "$cpu" "$@"
  else
    "$@"
  fi
}

# ---------------------------------------------------------------- machine
section "machine"
lscpu | grep -E '^(Model name|CPU\(s\)|Thread\(s\) per core|Core\(s\) per socket|L2 cache|L3 cache)' || true
echo "memory: $(free -g | awk '/^Mem:/ { print $2 " GiB" }')"
echo "kernel: $(uname -sr)"
echo "g++:    $(g++ --version | head -n 1)"
command -v clang++ >/dev/null && echo "clang:  $(clang++ --version | head -n 1)"
echo "cmake:  $(cmake --version | head -n 1)"
[ -n "$rustc" ] && echo "rustc:  $("$rustc" --version)"
[ -n "$cargo" ] && echo "cargo:  $("$cargo" --version)"
echo "commit: $(tree_commit .)"

# ---------------------------------------------------------------- side by side
# compare_trees TREE FILE...: this tree and TREE, built with the same flags,
# on the same files, in turns.
compare_worktree=""
remove_compare_worktree() {
  [ -n "$compare_worktree" ] || return 0
  git worktree remove --force "$compare_worktree" 2>/dev/null || rm -rf "$compare_worktree"
  compare_worktree=""
}

# Sets compare_src to the source folder of TREE, checking a commit out into a
# temporary worktree.
prepare_compare_tree() {
  local tree=$1 commit
  if [ -d "$tree" ]; then
    compare_src=$(cd "$tree" && pwd)
    return
  fi
  if ! commit=$(git rev-parse --verify --quiet "$tree^{commit}"); then
    echo "bench.sh: --compare $tree is neither a folder nor a commit" >&2
    exit 2
  fi
  compare_worktree=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-compare.XXXXXX")
  trap remove_compare_worktree EXIT
  git worktree add --detach --quiet "$compare_worktree" "$commit"
  compare_src=$compare_worktree
}

# pin, as a command prefix for programs that run others (/usr/bin/time).
pin_command=()
if command -v taskset >/dev/null 2>&1 && taskset -c "$cpu" true 2>/dev/null; then
  pin_command=(taskset -c "$cpu")
fi

# The median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# Runs one tree's engine loop and CLI once on a file; appends the best warm
# call (ms), the CLI's wall time (s) and peak RSS (KB) to $2.engine, .wall,
# .rss, and writes the CLI's Markdown to $2.md.
measure_tree_once() { # build-dir prefix file [label args...]
  local build=$1 prefix=$2 file=$3
  shift 3
  pin "$build/bench/quillmark_engine_loop" --calls 5 "$@" "$file" |
    awk '/^best warm call:/ { print $4 }' >>"$prefix.engine"
  /usr/bin/time -f '%e %M' -o "$prefix.time" ${pin_command[@]+"${pin_command[@]}"} \
    "$build/cli/quillmark" "$@" "$file" >"$prefix.md"
  awk '{ print $1 }' "$prefix.time" >>"$prefix.wall"
  awk '{ print $2 }' "$prefix.time" >>"$prefix.rss"
}

compare_trees() { # tree file...
  local tree=$1
  shift
  prepare_compare_tree "$tree"
  local other_build="$compare_src/build/bench-compare"
  section "runtime, side by side: build of $tree ($(tree_commit "$compare_src")) into $other_build"
  cmake -S "$compare_src" -B "$other_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUILLMARK_TESTS=OFF -DQUILLMARK_BENCH=ON >/dev/null
  cmake --build "$other_build" --target quillmark_engine_loop quillmark_cli >/dev/null
  cmake --build "$build_dir" --target quillmark_toml_parse >/dev/null

  local here there scratch
  here=$(tree_commit .)
  there=$(tree_commit "$compare_src")
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-side.XXXXXX")
  section "runtime, side by side: A = $here (this tree), B = $there; median of 5 alternating runs, pinned to CPU $cpu"
  echo "process_toml: best warm call of quillmark_engine_loop --calls 5; CLI: /usr/bin/time; RSS as a multiple of the file"
  printf '%-26s %9s | %10s %10s %6s | %8s %8s | %9s %9s | %-9s | %10s %9s\n' file MB \
    "A ms" "B ms" "B/A" "A CLI s" "B CLI s" "A RSS" "B RSS" Markdown "toml++ ms" "wc -l ms"
  local file label_args name bytes a b
  for file in "$@"; do
    name=$(basename "$file" .toml)
    label_args=()
    [ -f "${file%.toml}.label" ] && label_args=(--feature-label "$(cat "${file%.toml}.label")")
    rm -f "$scratch"/*
    for ((r = 0; r < 5; r++)); do
      measure_tree_once "$build_dir" "$scratch/a" "$file" ${label_args[@]+"${label_args[@]}"}
      measure_tree_once "$other_build" "$scratch/b" "$file" ${label_args[@]+"${label_args[@]}"}
    done
    bytes=$(wc -c <"$file")
    a=$(median <"$scratch/a.engine")
    b=$(median <"$scratch/b.engine")
    local same="same"
    cmp -s "$scratch/a.md" "$scratch/b.md" || same="differs"
    local toml_ms wc_ms
    toml_ms=$(pin "$build_dir/bench/quillmark_toml_parse" --runs 3 "$file" | cut -f2)
    : >"$scratch/wc"
    for ((r = 0; r < 5; r++)); do
      local start end
      start=$(now)
      wc -l "$file" >/dev/null
      end=$(now)
      awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", (b - a) * 1000 }' >>"$scratch/wc"
    done
    wc_ms=$(sort -g "$scratch/wc" | head -n 1)
    awk -v n="$name" -v mb="$bytes" -v a="$a" -v b="$b" -v aw="$(median <"$scratch/a.wall")" \
      -v bw="$(median <"$scratch/b.wall")" -v ar="$(sort -g "$scratch/a.rss" | tail -n 1)" \
      -v br="$(sort -g "$scratch/b.rss" | tail -n 1)" -v same="$same" -v t="$toml_ms" -v w="$wc_ms" \
      'BEGIN { printf "%-26s %9.2f | %10.1f %10.1f %5.2fx | %8.2f %8.2f | %8.2fx %8.2fx | %-9s | %10s %9s\n",
        n, mb / 1e6, a, b, b / a, aw, bw, ar * 1024 / mb, br * 1024 / mb, same, t, w }'
    printf '%-26s Markdown: A %s, B %s; peak RSS A %.1f MB, B %.1f MB\n' "" \
      "$(md5sum <"$scratch/a.md" | cut -c1-12)" "$(md5sum <"$scratch/b.md" | cut -c1-12)" \
      "$(awk -v k="$(sort -g "$scratch/a.rss" | tail -n 1)" 'BEGIN { print k * 1024 / 1e6 }')" \
      "$(awk -v k="$(sort -g "$scratch/b.rss" | tail -n 1)" 'BEGIN { print k * 1024 / 1e6 }')"
  done
  rm -rf "$scratch"
  remove_compare_worktree
}

# ---------------------------------------------------------------- runtime
if [ "$run_runtime" -eq 1 ]; then
  section "runtime: build (cmake --preset bench)"
  scripts/install-deps.sh libtomlplusplus-dev
  cmake --preset bench -B "$build_dir" >/dev/null
  cmake --build "$build_dir" --target quillmark_bench quillmark_bench_data quillmark_engine_loop \
    quillmark_cli
  echo "flags: $(grep -E '^CMAKE_CXX_FLAGS_RELEASE:' "$build_dir/CMakeCache.txt" | cut -d= -f2-)"
  echo "toml++: $(dpkg-query -W -f='${Version}' libtomlplusplus-dev 2>/dev/null || echo '?') (Debian's shared library)"

  section "runtime: data (bench/data)"
  mkdir -p "$data"
  if [ "$quick" -eq 1 ]; then
    sizes=(1 10)
    min_time=0.3
  else
    sizes=(1 10 100)
    min_time=1.0
  fi
  "$build_dir/bench/quillmark_bench_data" "$data" "${sizes[@]}"
  files=()
  for mb in "${sizes[@]}"; do files+=("$data/realistic-${mb}MB.toml"); done
  files+=("$data/worst-default-chain.toml" "$data/worst-label.toml" "$data/worst-long-value.toml"
    "$data/worst-many-features.toml" "$data/worst-one-line-list.toml" "$data/worst-long-line.toml")

  section "runtime: measurements (pinned to CPU $cpu where taskset allows)"
  pin "$build_dir/bench/quillmark_bench" --cli "$build_dir/cli/quillmark" --min-time "$min_time" \
    --timeout 300 --tsv "$data/results.tsv" "${files[@]}"

  biggest="$data/realistic-${sizes[${#sizes[@]} - 1]}MB.toml"
  section "runtime: process_toml alone on $(basename "$biggest"), time and page faults per call"
  pin "$build_dir/bench/quillmark_engine_loop" --calls 6 "$biggest"

  [ -n "$compare_tree" ] && compare_trees "$compare_tree" "${files[@]}"

  if [ "$hugetlb" -eq 1 ]; then
    section "runtime: process_toml alone, GLIBC_TUNABLES=glibc.malloc.hugetlb=1 (a process setting)"
    GLIBC_TUNABLES=glibc.malloc.hugetlb=1 pin "$build_dir/bench/quillmark_engine_loop" --calls 6 \
      "$biggest"
    section "runtime: realistic manifests again, GLIBC_TUNABLES=glibc.malloc.hugetlb=1 (a process setting)"
    echo "transparent huge pages: $(cat /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null || echo '?')"
    realistic=()
    for mb in "${sizes[@]}"; do realistic+=("$data/realistic-${mb}MB.toml"); done
    GLIBC_TUNABLES=glibc.malloc.hugetlb=1 pin "$build_dir/bench/quillmark_bench" \
      --cli "$build_dir/cli/quillmark" --min-time "$min_time" --timeout 300 \
      --tsv "$data/results-hugetlb.tsv" "${realistic[@]}"
  fi
fi

# ---------------------------------------------------------------- build cost
if [ "$run_build" -eq 1 ]; then
  section "build cost"
  if [ -z "$cargo" ] || [ ! -f Cargo.toml ]; then
    echo "skipped: needs cargo and the quillmark package (Cargo.toml at the repository root)"
    exit 0
  fi
  scripts/install-deps.sh librust-cc-dev libtomlplusplus-dev
  work="$(mktemp -d "${TMPDIR:-/tmp}/quillmark-bench.XXXXXX")"
  trap 'rm -rf "$work"' EXIT

  # Debian's crate registry instead of crates.io, for crates outside the
  # repository (whose .cargo/config.toml does not reach them).
  cargo_flags=(--offline
    --config 'source.crates-io.replace-with="debian"'
    --config 'source.debian.directory="/usr/share/cargo/registry"')
  echo "cargo: $cargo ${cargo_flags[*]}"

  manifest_body='[features]
default = ["std"]
## Use the standard library.
std = []
## Extra checks.
checks = []
'
  mkdir -p "$work/with-quillmark/src" "$work/with-trivial/src" "$work/trivial-macro/src"
  cat >"$work/with-quillmark/Cargo.toml" <<TOML
[package]
name = "with-quillmark"
version = "0.1.0"
edition = "2021"

[dependencies]
quillmark = { path = "$root" }

$manifest_body
TOML
  echo '#![doc = quillmark::quillmark!()]' >"$work/with-quillmark/src/lib.rs"

  cat >"$work/trivial-macro/Cargo.toml" <<'TOML'
[package]
name = "trivial-macro"
version = "0.1.0"
edition = "2021"

[lib]
proc-macro = true
TOML
  cat >"$work/trivial-macro/src/lib.rs" <<'RUST'
//! A function-like macro that expands to an empty string literal.
use proc_macro::TokenStream;

#[proc_macro]
pub fn trivial(_input: TokenStream) -> TokenStream {
    "\"\"".parse().unwrap()
}
RUST
  cat >"$work/with-trivial/Cargo.toml" <<TOML
[package]
name = "with-trivial"
version = "0.1.0"
edition = "2021"

[dependencies]
trivial-macro = { path = "../trivial-macro" }

$manifest_body
TOML
  echo '#![doc = trivial_macro::trivial!()]' >"$work/with-trivial/src/lib.rs"

  # The fair peer: a proc-macro whose build script compiles one small C++
  # file with cc, and whose macro expands to the text that C++ returns.
  mkdir -p "$work/cc-peer-macro/src" "$work/with-cc-peer/src"
  cat >"$work/cc-peer-macro/Cargo.toml" <<'TOML'
[package]
name = "cc-peer-macro"
version = "0.1.0"
edition = "2021"

[lib]
proc-macro = true

[build-dependencies]
cc = "1"
TOML
  cat >"$work/cc-peer-macro/build.rs" <<'RUST'
fn main() {
    cc::Build::new().cpp(true).flag("-std=c++17").file("src/peer.cpp").compile("peer");
}
RUST
  cat >"$work/cc-peer-macro/src/peer.cpp" <<'CPP'
#include <string>

extern "C" const char* peer_text() noexcept {
  static const std::string text = std::string("* **`std`**") + " \xE2\x80\x94  Use the standard library.\n";
  return text.c_str();
}
CPP
  cat >"$work/cc-peer-macro/src/lib.rs" <<'RUST'
//! A function-like macro that expands to a string literal made in C++.
use proc_macro::{Literal, TokenStream, TokenTree};

extern "C" {
    fn peer_text() -> *const std::os::raw::c_char;
}

#[proc_macro]
pub fn peer(_input: TokenStream) -> TokenStream {
    // SAFETY: peer_text returns a NUL-terminated string that lives forever.
    let text = unsafe { std::ffi::CStr::from_ptr(peer_text()) }.to_string_lossy();
    TokenTree::Literal(Literal::string(&text)).into()
}
RUST
  cat >"$work/with-cc-peer/Cargo.toml" <<TOML
[package]
name = "with-cc-peer"
version = "0.1.0"
edition = "2021"

[dependencies]
cc-peer-macro = { path = "../cc-peer-macro" }

$manifest_body
TOML
  echo '#![doc = cc_peer_macro::peer!()]' >"$work/with-cc-peer/src/lib.rs"

  # A crate with real dependencies (serde_json and what it pulls in), once
  # without quillmark and once with it: what quillmark adds to such a build.
  mkdir -p "$work/real/src" "$work/real-quillmark/src"
  for variant in real real-quillmark; do
    extra=""
    [ "$variant" = real-quillmark ] && extra="quillmark = { path = \"$root\" }"
    cat >"$work/$variant/Cargo.toml" <<TOML
[package]
name = "$variant"
version = "0.1.0"
edition = "2021"

[dependencies]
serde_json = "1"
$extra

$manifest_body
TOML
  done
  echo 'pub use serde_json::Value;' >"$work/real/src/lib.rs"
  printf '#![doc = quillmark::quillmark!()]\npub use serde_json::Value;\n' \
    >"$work/real-quillmark/src/lib.rs"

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

  median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

  ratio() { # name quillmark-times peer-times
    awk -v n="$1" -v q="$(median "$2")" -v t="$(median "$3")" 'BEGIN {
      r = q / t; printf "  %s: quillmark / cc peer, medians: %.2fx (target <= 1.4x, aim 1.25x): %s\n",
        n, r, (r <= 1.4 ? "met" : "MISSED") }'
  }

  for profile in dev release; do
    flags=()
    [ "$profile" = release ] && flags=(--release)
    section "build cost: cold cargo build ($profile profile, $(nproc) cores, $rounds rounds, alternating)"
    for name in trivial peer quill; do : >"$work/$name-$profile.times"; done
    for ((r = 1; r <= rounds; r++)); do
      for pair in trivial:with-trivial peer:with-cc-peer quill:with-quillmark; do
        name=${pair%%:*}
        cold_build "$work/${pair#*:}" "$work/target-$name" ${flags[@]+"${flags[@]}"} \
          >>"$work/$name-$profile.times"
        echo >>"$work/$name-$profile.times"
      done
    done
    echo "  crate with a trivial proc-macro:  $(stats <"$work/trivial-$profile.times")"
    echo "  crate with the one-file cc peer:  $(stats <"$work/peer-$profile.times")"
    echo "  crate with quillmark:             $(stats <"$work/quill-$profile.times")"
    ratio "$profile" "$work/quill-$profile.times" "$work/peer-$profile.times"
  done

  section "build cost: quillmark and the crate alone, every other crate (cc) built already (dev profile, $rounds rounds)"
  : >"$work/warm.times"
  for ((r = 1; r <= rounds; r++)); do
    warm_cc_build "$work/with-quillmark" "$work/target-warm" >>"$work/warm.times"
    echo >>"$work/warm.times"
  done
  echo "  crate with quillmark, the rest prebuilt: $(stats <"$work/warm.times")"

  section "build cost: a crate with dependencies (serde_json), cold, dev profile, $rounds rounds"
  : >"$work/real.times"
  : >"$work/real-quillmark.times"
  for ((r = 1; r <= rounds; r++)); do
    cold_build "$work/real" "$work/target-real" >>"$work/real.times"
    echo >>"$work/real.times"
    cold_build "$work/real-quillmark" "$work/target-real-quillmark" >>"$work/real-quillmark.times"
    echo >>"$work/real-quillmark.times"
  done
  echo "  without quillmark: $(stats <"$work/real.times")"
  echo "  with quillmark:    $(stats <"$work/real-quillmark.times")"
  awk -v a="$(sort -g "$work/real.times" | head -n 1)" \
    -v b="$(sort -g "$work/real-quillmark.times" | head -n 1)" \
    'BEGIN { printf "  quillmark adds %+.2f s (fastest runs)\n", b - a }'

  # Where the quillmark build spends its time, unit by unit (cargo --timings).
  rm -rf "$work/target-timings"
  (cd "$work/with-quillmark" &&
    CARGO_TARGET_DIR="$work/target-timings" "$cargo" build --quiet --timings "${cargo_flags[@]}") \
    2>/dev/null
  timing_html=$(ls "$work"/target-timings/cargo-timings/cargo-timing-*.html 2>/dev/null | head -n 1 ||
    true)
  if [ -n "$timing_html" ]; then
    echo "  units of one cold quillmark build (cargo --timings, dev profile, seconds):"
    python3 - "$timing_html" <<'PY'
import json, re, sys
html = open(sys.argv[1], encoding="utf-8").read()
m = re.search(r"const UNIT_DATA = (\[.*?\]);\n", html, re.S)
if m:
    for unit in sorted(json.loads(m.group(1)), key=lambda u: u["start"]):
        name = unit["name"] + " " + unit["version"]
        if unit.get("target", "").strip():
            name += unit["target"]
        print("    %-44s start %6.2f  duration %6.2f" % (name, unit["start"], unit["duration"]))
PY
  fi

  section "build cost: rustc on examples/demo, macro vs pasted literal"
  cli="$build_dir/cli/quillmark"
  if [ ! -x "$cli" ]; then
    cmake --preset bench -B "$build_dir" >/dev/null
    cmake --build "$build_dir" --target quillmark_cli >/dev/null
  fi

  # The exact rustc command cargo runs for the demo's library, with its
  # environment, replayed on its own so cargo's overhead stays out; without
  # incremental compilation, so every replay compiles the crate in full.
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
  for manifest in $(ls -S tests/fixtures/corpus/*.toml 2>/dev/null); do
    if "$cli" "$manifest" >/dev/null 2>&1; then
      largest=$manifest
      break
    fi
  done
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
      if [ "$variant" = literal ]; then
        # Each quillmark!(...) call becomes the raw string literal it expands
        # to, as the CLI prints it for the manifest in the folder.
        python3 - "$dir" "$root/$cli" <<'PY'
import pathlib, re, subprocess, sys
crate, cli = pathlib.Path(sys.argv[1]), sys.argv[2]
source = crate / "src" / "lib.rs"
text = source.read_text(encoding="utf-8")
call = re.compile(r'quillmark::quillmark!\(\s*(?:feature_label\s*=\s*(?:"([^"\\]*)"|r#"(.*?)"#)\s*)?\)')
def expand(m):
    label = m.group(1) if m.group(1) is not None else m.group(2)
    argv = [cli] + (["--feature-label", label] if label is not None else []) + [str(crate)]
    markdown = subprocess.run(argv, check=True, capture_output=True, text=True).stdout
    hashes = "#"
    while '"' + hashes in markdown:
        hashes += "#"
    return "r" + hashes + '"' + markdown + '"' + hashes
text, n = call.subn(expand, text)
if n == 0 or "quillmark!" in text:
    sys.exit("bench.sh: could not replace every quillmark! call in " + str(source))
source.write_text(text, encoding="utf-8")
PY
      fi
      : >"$work/expand-$variant.times"
      for ((i = 0; i < reps; i++)); do
        start=$(now)
        (cd "$dir" && eval "$command") >/dev/null 2>&1
        end=$(now)
        elapsed "$start" "$end" >>"$work/expand-$variant.times"
        echo >>"$work/expand-$variant.times"
      done
    done
    echo "  $label, the demo's two quillmark! calls:"
    for variant in macro literal; do
      printf '    rustc, %-8s %s\n' "$variant:" "$(stats <"$work/expand-$variant.times")"
    done
    m=$(sort -g "$work/expand-macro.times" | head -n 1)
    l=$(sort -g "$work/expand-literal.times" | head -n 1)
    awk -v m="$m" -v l="$l" 'BEGIN { printf "    macro costs %+.1f ms over the literal (%.2fx)\n", (m - l) * 1000, m / l }'
  done
fi
