# shellcheck shell=bash
# What the benchmark scripts share; they source it from the repository root,
# and set cpu, build_dir, data and sizes, and read tree_src and files.
# shellcheck disable=SC2034,SC2154

section() { printf '\n==== %s\n' "$*"; }

# Prints the calling script's header comment, its help.
print_help() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }

# Sets cargo to CARGO, else ~/.cargo/bin/cargo, else the cargo on PATH
# (empty when there is none).
find_cargo() {
  cargo="${CARGO:-$HOME/.cargo/bin/cargo}"
  [ -x "$cargo" ] || cargo="$(command -v cargo || true)"
}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", b - a }'; }

# The commit of the tree in folder $1, marked when it has uncommitted changes.
tree_commit() {
  local commit
  commit=$(git -C "$1" rev-parse --short HEAD 2>/dev/null || echo unknown)
  git -C "$1" diff --quiet HEAD 2>/dev/null || commit="$commit (with uncommitted changes)"
  echo "$commit"
}

# Runs a command pinned to CPU $cpu when taskset allows it.
pin() {
  if command -v taskset >/dev/null 2>&1 && taskset -c "$cpu" true 2>/dev/null; then
    taskset -c "$cpu" "$@"
  else
    "$@"
  fi
}

# tree_source TREE: sets tree_src to the source folder of TREE, a folder or a
# commit; a commit is checked out into a temporary git worktree, which
# remove_tree_worktrees removes (the caller traps it on exit).
tree_worktrees=()
tree_source() {
  local tree=$1 commit worktree
  if [ -d "$tree" ]; then
    tree_src=$(cd "$tree" && pwd)
    return
  fi
  if ! commit=$(git rev-parse --verify --quiet "$tree^{commit}"); then
    echo "${0##*/}: $tree is neither a folder nor a commit" >&2
    exit 2
  fi
  worktree=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-tree.XXXXXX")
  git worktree add --detach --quiet "$worktree" "$commit"
  tree_worktrees+=("$worktree")
  tree_src=$worktree
}
remove_tree_worktrees() {
  local worktree
  for worktree in ${tree_worktrees[@]+"${tree_worktrees[@]}"}; do
    git worktree remove --force "$worktree" 2>/dev/null || rm -rf "$worktree"
  done
  tree_worktrees=()
}

# Lists in ${files[@]} the benchmark manifests that the generator writes
# into $data for the sizes in ${sizes[@]}, in the order of the tables.
benchmark_files() {
  files=()
  local mb
  for mb in "${sizes[@]}"; do files+=("$data/realistic-${mb}MB.toml"); done
  files+=("$data/worst-default-chain.toml" "$data/worst-label.toml" "$data/worst-long-value.toml"
    "$data/worst-many-features.toml" "$data/worst-one-line-list.toml" "$data/worst-long-line.toml")
}

# Builds this tree's `bench` preset into $build_dir: the harness, the data
# generator, the engine loop, toml++ alone and the command.
build_bench() {
  scripts/install-deps.sh libtomlplusplus-dev
  cmake --preset bench -B "$build_dir" >/dev/null
  cmake --build "$build_dir" --target quillmark_bench quillmark_bench_data quillmark_engine_loop \
    quillmark_toml_parse quillmark_cli
}

# Writes the benchmark manifests of ${sizes[@]} MB and the worst shapes into
# $data with this tree's generator, and lists them in ${files[@]}.
write_benchmark_data() {
  mkdir -p "$data"
  "$build_dir/bench/quillmark_bench_data" "$data" "${sizes[@]}"
  benchmark_files
}
