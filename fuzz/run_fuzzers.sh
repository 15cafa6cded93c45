#!/bin/sh
# Runs every fuzz target built in BUILD for SECONDS each, JOBS at a time. Corpora grow in
# BUILD/fuzz-corpus/<target>, starting from fuzz/seeds/<target> and the kept regression
# inputs; findings land in BUILD/fuzz-findings/<target>. Prints executions and findings.
# Usage: fuzz/run_fuzzers.sh BUILD SECONDS JOBS [target...]
set -eu
build=$(cd "$1" && pwd) seconds=$2 jobs=$3
shift 3
source_dir=$(cd "$(dirname "$0")" && pwd)
if [ $# -eq 0 ]; then
  set -- $(sed -n 's/^tallymo_fuzz_target(\([a-z_0-9]*\)[ )].*/\1/p' "$source_dir/CMakeLists.txt")
fi
[ "$jobs" -ge 1 ] || jobs=1

run_one() {
  target=$1
  corpus=$build/fuzz-corpus/$target findings=$build/fuzz-findings/$target
  mkdir -p "$corpus" "$findings"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" \
    $( [ -d "$source_dir/seeds/$target" ] && echo "$source_dir/seeds/$target" ) \
    $( [ -d "$source_dir/regressions/$target" ] && echo "$source_dir/regressions/$target" ) \
    >"$build/fuzz-findings/$target.log" 2>&1 || true
}

for target in "$@"; do
  while [ "$(jobs -p | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run_one "$target" &
done
wait

status=0
printf '%-16s %14s %9s\n' target executions findings
for target in "$@"; do
  log=$build/fuzz-findings/$target.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  found=$(find "$build/fuzz-findings/$target" -type f | wc -l)
  printf '%-16s %14s %9s\n' "$target" "${runs:-?}" "$found"
  if [ "$found" -ne 0 ] || [ -z "$runs" ]; then status=1; fi
done
exit $status
