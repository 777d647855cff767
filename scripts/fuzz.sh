#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*.cpp, the `fuzz` preset: clang, ASan +
# UBSan) and runs each one for SECONDS seconds on a corpus kept under
# build/fuzz/corpus/, seeded afresh on every run from the repository's
# manifests (tests/fixtures, examples) and the small seeds in fuzz/seeds/.
# Exits non-zero when any target reports a finding; the inputs that triggered
# it are left in build/fuzz/findings/TARGET/ and the full output in
# build/fuzz/logs/TARGET.log.
#
#   scripts/fuzz.sh SECONDS [TARGET...]
#
# FUZZ_PARALLEL=N runs up to N targets at a time (default 1: one after the other).
# Reproduce a finding with: build/fuzz/fuzz/TARGET build/fuzz/findings/TARGET/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
parallel=${FUZZ_PARALLEL:-1}

# target | seeds | dictionary | -max_len (0: libFuzzer's default)
targets=(
  "fuzz_process_toml|manifests|manifest|8192"
  "fuzz_process_toml_label|labelled-manifests|manifest|8192"
  "fuzz_has_doc_comments|manifests|manifest|8192"
  "fuzz_string_literal|string_literal|arguments|4096"
  "fuzz_parse_args|parse_args|arguments|4096"
  "fuzz_readme_section|readme|readme|8192"
)

# clang, its sanitizer and libFuzzer runtimes, and the build tools.
scripts/install-deps.sh cmake ninja-build clang libclang-rt-14-dev

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target quillmark_fuzzers

work=build/fuzz
bin=$work/fuzz

# Every manifest in the repository's fixtures and examples.
manifests() {
  find tests/fixtures examples -type f \( -name '*.toml' -o -name '*.toml.orig' \) 2>/dev/null | sort
}

# seed DIR KIND[+KIND...]: fills DIR with the seed inputs of those kinds:
# `manifests`, `labelled-manifests` (a label line, then a manifest), or the
# name of a directory under fuzz/seeds/.
seed() {
  local dir=$1 kinds=$2 kind file i
  rm -rf "$dir"
  mkdir -p "$dir"
  local labels=('{feature}' '<b>{feature}</b> ({feature})' '`{feature}` —' '{feature}{feature}'
    "« {feature} »"$'\t\\')
  IFS='+' read -ra kinds <<<"$kinds"
  for kind in "${kinds[@]}"; do
    i=0
    case $kind in
      manifests)
        manifests | while read -r file; do
          cp "$file" "$dir/manifest-$i"
          i=$((i + 1))
        done
        ;;
      labelled-manifests)
        manifests | while read -r file; do
          printf '%s\n' "${labels[i % ${#labels[@]}]}" >"$dir/labelled-$i"
          cat "$file" >>"$dir/labelled-$i"
          i=$((i + 1))
        done
        ;;
      *)
        cp fuzz/seeds/"$kind"/* "$dir"/
        ;;
    esac
  done
}

# run TARGET SEEDS DICTIONARY MAX_LEN: one bounded libFuzzer run; the outcome
# goes to logs/TARGET.status (0 when nothing was found).
run() {
  local target=$1 seeds=$2 dict=$3 max_len=$4
  local corpus=$work/corpus/$target seeddir=$work/seeds/$target findings=$work/findings/$target
  local log=$work/logs/$target.log
  mkdir -p "$corpus" "$findings" "$work/logs"
  seed "$seeddir" "$seeds"
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$findings/" -dict="fuzz/dicts/$dict.dict")
  [ "$max_len" -eq 0 ] || options+=(-max_len="$max_len")
  local status=0
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$bin/$target" "${options[@]}" "$corpus" "$seeddir" >"$log" 2>&1 || status=$?
  echo "$status" >"$work/logs/$target.status"
}

# A line per target: executions, their rate, the corpus, the outcome.
summary() {
  local target=$1 log=$work/logs/$1.log status
  status=$(cat "$work/logs/$target.status")
  local runs rate corpus
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  corpus=$(grep -o 'corp: [0-9]*/[0-9a-zA-Z]*' "$log" | tail -1 | cut -d' ' -f2)
  if [ "$status" -eq 0 ]; then
    printf '%-28s ok       %10s runs %8s/s  corpus %s\n' "$target" "${runs:-?}" "${rate:-?}" "${corpus:-?}"
  else
    printf '%-28s FINDING  (exit %s, see %s and %s)\n' "$target" "$status" "$log" \
      "$work/findings/$target/"
    grep -E '^(==[0-9]+==ERROR|property violated|SUMMARY|.*runtime error)' "$log" | head -5 | sed 's/^/    /'
  fi
}

selected=()
for entry in "${targets[@]}"; do
  name=${entry%%|*}
  if [ $# -eq 0 ] || [[ " $* " == *" $name "* ]]; then selected+=("$entry"); fi
done
if [ ${#selected[@]} -eq 0 ]; then
  echo "fuzz: no such target: $*" >&2
  exit 2
fi

echo "fuzz: ${#selected[@]} target(s), ${seconds}s each, up to $parallel at a time"
for entry in "${selected[@]}"; do
  IFS='|' read -r name seeds dict max_len <<<"$entry"
  rm -f "$work/logs/$name.status"
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run "$name" "$seeds" "$dict" "$max_len" &
done
wait

failed=0
for entry in "${selected[@]}"; do
  name=${entry%%|*}
  summary "$name"
  [ "$(cat "$work/logs/$name.status")" -eq 0 ] || failed=1
done
exit $failed
