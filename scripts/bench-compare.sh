#!/usr/bin/env bash
# The command of this tree and of another tree side by side, in one run, on
# the same files.
#
#   scripts/bench-compare.sh [--quick] [--runs N] TREE [FILE...]
#
# TREE is a source folder, or a commit that is checked out into a temporary
# git worktree (removed at the end). This tree is built with the `bench`
# preset into BENCH_BUILD_DIR (default build/bench), TREE with the same flags
# into its own build/bench-compare. Without FILEs, this tree's generator
# writes the benchmark manifests into bench/data/ (1, 10 and 100 MB, and the
# worst shapes; --quick: 1 and 10 MB), and both trees run on those.
# Then bench/side_by_side.py, N rounds (default 5) per file, each running
# this tree (A) and then TREE (B): the command as a fresh process, its wall
# time and peak memory, and process_toml's best warm call as a diagnosis;
# the table gives medians, each side's run-to-run spread, and whether both
# wrote the same Markdown. Environment: BENCH_CPU (the core, default 2).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
# shellcheck source=bench/lib.sh
. bench/lib.sh

quick=0
runs=5
tree=""
given=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --runs)
      runs=${2:?bench-compare.sh: --runs needs a number}
      shift
      ;;
    -h | --help)
      print_help
      exit 0
      ;;
    -*)
      echo "bench-compare.sh: unknown argument $1" >&2
      exit 2
      ;;
    *)
      if [ -z "$tree" ]; then tree=$1; else given+=("$1"); fi
      ;;
  esac
  shift
done
[ -n "$tree" ] || { echo "usage: scripts/bench-compare.sh [--quick] [--runs N] TREE [FILE...]" >&2; exit 2; }

cpu="${BENCH_CPU:-2}"
build_dir="${BENCH_BUILD_DIR:-build/bench}"
data=bench/data
if [ "$quick" -eq 1 ]; then sizes=(1 10); else sizes=(1 10 100); fi

trap remove_tree_worktrees EXIT
tree_source "$tree"
other_build="$tree_src/build/bench-compare"

section "side by side: build of this tree ($(tree_commit .)) into $build_dir"
build_bench >/dev/null
section "side by side: build of $tree ($(tree_commit "$tree_src")) into $other_build"
cmake -S "$tree_src" -B "$other_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUILLMARK_TESTS=OFF -DQUILLMARK_BENCH=ON >/dev/null
cmake --build "$other_build" --target quillmark_engine_loop quillmark_cli >/dev/null

if [ ${#given[@]} -gt 0 ]; then
  files=("${given[@]}")
else
  write_benchmark_data
fi

section "side by side: the command as a fresh process"
python3 bench/side_by_side.py --runs "$runs" --cpu "$cpu" \
  --toml-parse "$build_dir/bench/quillmark_toml_parse" \
  "$(tree_commit .)" "$build_dir" "$(tree_commit "$tree_src")" "$other_build" "${files[@]}"
