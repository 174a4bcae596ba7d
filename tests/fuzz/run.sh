#!/usr/bin/env bash
# Runs every fuzz target of a build (or the ones named) for some seconds each,
# as many at once as there are cores, starting from its seed inputs and its
# dictionary. New inputs and crash files go to a scratch folder, never into the
# tree. Fails when any target crashed, hit a sanitizer, leaked or timed out.
#   tests/fuzz/run.sh <build folder> <seconds> [fuzz_xml ...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
seconds="$2"
shift 2
if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for binary in "$build"/fuzz/fuzz_*; do
    [ -x "$binary" ] && targets+=("$(basename "$binary")")
  done
fi
if [ "${#targets[@]}" -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz (configure with -DLUME_FUZZ=ON)" >&2
  exit 1
fi
jobs="${FUZZ_JOBS:-$(nproc)}"
# Known leaks inside system libraries (see lsan.supp); ours are still reported.
# Full allocation stacks let a suppression name the library call: the system
# libraries have no frame pointers, so the fast unwinder stops inside them.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/lume-fuzz.XXXXXX")"
keep_scratch=0
cleanup() { [ "$keep_scratch" -eq 1 ] || rm -rf "$scratch"; }
trap cleanup EXIT

# libFuzzer stops once more than the given whole seconds have passed since it
# started, that is a second late: asking for one less gives each target its time.
limit=$(( seconds > 1 ? seconds - 1 : 1 ))

run_one() {
  local target="$1" reader="${1#fuzz_}"
  local options=(-max_total_time="$limit" -timeout=30 -rss_limit_mb=2560 -print_final_stats=1
                 -artifact_prefix="$scratch/$target-")
  [ -f "$here/$reader.dict" ] && options+=(-dict="$here/$reader.dict")
  mkdir -p "$scratch/$target-corpus"
  # Seeds some targets have written at build time.
  local built=()
  [ -d "$build/fuzz/seeds-$reader" ] && built+=("$build/fuzz/seeds-$reader")
  # The first folder takes the new inputs; the seeds are only read.
  local started=$EPOCHREALTIME rc=0
  "$build/fuzz/$target" "${options[@]}" "$scratch/$target-corpus" "$here/corpus/$reader" "${built[@]}" \
    >"$scratch/$target.log" 2>&1 || rc=$?
  # Its whole time, start-up and exit included: what it holds a core for.
  awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f\n", b - a }' >"$scratch/$target.time"
  return "$rc"
}

declare -A status=()
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  ( run_one "$target" && touch "$scratch/$target.ok" ) &
  running=$((running + 1))
done
wait || true

failed=0
printf '%-18s %12s %10s %8s  %s\n' target executions "exec/s" seconds result
for target in "${targets[@]}"; do
  log="$scratch/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ -f "$scratch/$target.ok" ]; then
    result=ok
  else
    result=FAILED
    failed=1
  fi
  wall=$(cat "$scratch/$target.time" 2>/dev/null || true)
  printf '%-18s %12s %10s %8s  %s\n' "$target" "${runs:-?}" "${speed:-?}" "${wall:-?}" "$result"
done
if [ "$failed" -ne 0 ]; then
  for target in "${targets[@]}"; do
    [ -f "$scratch/$target.ok" ] && continue
    echo "=== $target" >&2
    if grep -q -E '^==[0-9]+==|ERROR: libFuzzer|runtime error|deadly signal' "$scratch/$target.log"; then
      # sed reads to the end: a reader that stopped early would end this
      # script (pipefail) before it kept the logs.
      grep -E -A40 '^==[0-9]+==|ERROR: libFuzzer|runtime error|deadly signal' "$scratch/$target.log" | sed -n 1,80p >&2
    else
      tail -20 "$scratch/$target.log" >&2
    fi
  done
  keep_scratch=1
  echo "fuzzing found a fault; logs and the inputs that caused it are in $scratch" >&2
  exit 1
fi
