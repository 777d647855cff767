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
#   build cost  scripts/bench-build.sh: cold cargo builds of a small crate
#               with quillmark, with a trivial proc-macro and with the
#               one-file cc peer (bench/crates/), and rustc's time for
#               examples/demo with the macro against the pasted expansion
#
# --compare TREE also measures TREE (a source folder, or a commit checked out
# into a temporary git worktree) side by side with this tree, in the same run:
# the runtime through scripts/bench-compare.sh on the same files, the build
# cost through scripts/bench-build.sh --compare TREE.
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
# shellcheck source=bench/lib.sh
. bench/lib.sh

quick=0
hugetlb=0
run_runtime=1
run_build=1
compare_tree=""
while [ $# -gt 0 ]; do
  case "$1" in
    --compare)
      compare_tree=${2:-}
      [ -n "$compare_tree" ] || { echo "bench.sh: --compare needs a folder or a commit" >&2; exit 2; }
      shift
      ;;
    --compare=*) compare_tree=${1#--compare=} ;;
    --quick) quick=1 ;;
    --hugetlb) hugetlb=1 ;;
    --runtime-only) run_build=0 ;;
    --build-only) run_runtime=0 ;;
    -h | --help)
      print_help
      exit 0
      ;;
    *)
      echo "bench.sh: unknown argument $1" >&2
      exit 2
      ;;
  esac
  shift
done

find_cargo
rustc="$(dirname "$cargo")/rustc"
[ -x "$rustc" ] || rustc="$(command -v rustc || true)"
cpu="${BENCH_CPU:-2}"
build_dir="${BENCH_BUILD_DIR:-build/bench}"
data=bench/data
quick_flag=()
[ "$quick" -eq 1 ] && quick_flag=(--quick)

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

# ---------------------------------------------------------------- runtime
if [ "$run_runtime" -eq 1 ]; then
  section "runtime: build (cmake --preset bench)"
  build_bench
  echo "flags: $(grep -E '^CMAKE_CXX_FLAGS_RELEASE:' "$build_dir/CMakeCache.txt" | cut -d= -f2-)"
  echo "toml++: $(dpkg-query -W -f='${Version}' libtomlplusplus-dev 2>/dev/null || echo '?') (Debian's shared library)"

  section "runtime: data (bench/data)"
  if [ "$quick" -eq 1 ]; then
    sizes=(1 10)
    min_time=0.3
  else
    sizes=(1 10 100)
    min_time=1.0
  fi
  write_benchmark_data

  section "runtime: measurements (pinned to CPU $cpu where taskset allows)"
  pin "$build_dir/bench/quillmark_bench" --cli "$build_dir/cli/quillmark" --min-time "$min_time" \
    --timeout 300 --tsv "$data/results.tsv" "${files[@]}"

  biggest="$data/realistic-${sizes[${#sizes[@]} - 1]}MB.toml"
  section "runtime: process_toml alone on $(basename "$biggest"), time and page faults per call"
  pin "$build_dir/bench/quillmark_engine_loop" --calls 6 "$biggest"

  if [ -n "$compare_tree" ]; then
    scripts/bench-compare.sh ${quick_flag[@]+"${quick_flag[@]}"} "$compare_tree" "${files[@]}"
  fi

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
  compare_flag=()
  [ -n "$compare_tree" ] && compare_flag=(--compare "$compare_tree")
  CARGO="$cargo" scripts/bench-build.sh ${quick_flag[@]+"${quick_flag[@]}"} \
    ${compare_flag[@]+"${compare_flag[@]}"}
fi
