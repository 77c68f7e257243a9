#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   fuzz/run.sh [seconds per target, 60 by default] [target...]
# Each run starts from the kept corpus in fuzz/corpus/<target>/ and grows a
# working corpus in the build folder. An input that breaks a rule or crashes
# is copied into the kept corpus, so the replay test keeps checking it once
# the fault is mended; the script then fails.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
seconds="${1:-60}"
shift || true
build="${QUILLON_FUZZ_BUILD:-$root/build/fuzz}"

source "$root/scripts/dependencies.sh"
quillon_install_missing "${quillon_fuzz_packages[@]}"

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" -j2

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/fuzz_*; do
    targets+=("${program##*/fuzz_}")
  done
fi

failed=()
for target in "${targets[@]}"; do
  kept="$here/corpus/$target"
  work="$build/work/$target"
  findings="$build/findings/$target"
  rm -rf "$findings"
  mkdir -p "$kept" "$work" "$findings"
  echo "== $target: $seconds s"
  if ! "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$kept" 2>"$build/$target.log"; then
    failed+=("$target")
    cp "$findings"/* "$kept"/
  fi
  grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done)|ERROR|SUMMARY|^[a-z_]+: ' \
    "$build/$target.log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Faults found in: ${failed[*]} (inputs copied into fuzz/corpus/, logs in $build)" >&2
  exit 1
fi
