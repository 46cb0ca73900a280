#!/usr/bin/env bash
# Builds the fuzz harnesses with clang's libFuzzer, runs their tests, then
# runs each harness for the given time on a copy of its seed corpus, at most
# FUZZ_PARALLEL (default 4, at most the number of cores) at once, and tells
# how many inputs each ran and which inputs it saved as faults.
#   scripts/fuzz.sh [seconds] [build-dir]
# FUZZ_ARGS adds libFuzzer options (e.g. "-fork=1 -ignore_crashes=1" to go
# on after a fault). Exits 1 when a harness found a fault.
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: scripts/fuzz.sh [seconds] [build-dir]"
case "${1:-}" in
-h | --help)
  echo "$usage"
  exit 0
  ;;
esac
seconds=${1:-60}
build_dir=${2:-build-fuzz}
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "$usage" >&2
  echo "fuzz.sh: '$seconds' is not a number of seconds" >&2
  exit 2
fi
if ! command -v clang >/dev/null 2>&1 || ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang and clang++ are needed for libFuzzer" >&2
  exit 2
fi

scripts/ensure-deps.sh --tests

generator=()
if command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
cores=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S . -B "$build_dir" "${generator[@]}" \
  -DANARI_CAPTURE_SDK=STANDIN -DANARI_CAPTURE_FUZZ=ON \
  -DANARI_CAPTURE_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" --parallel "${JOBS:-$cores}" --target fuzz_harnesses
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -L fuzz

harnesses=(parse compare replay_plan emit_c)
parallel=${FUZZ_PARALLEL:-4}
[ "$parallel" -gt "$cores" ] && parallel=$cores
run_root="$build_dir/fuzz-run"
rm -rf "$run_root"
# The replay harnesses write a capture file for every input: in memory when
# the machine has a tmpfs, which also holds the scratch directories of runs
# that end in a fault until this script ends.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=$(mktemp -d /dev/shm/anari-capture-fuzz.XXXXXX)
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/anari-capture-fuzz.XXXXXX")
fi
trap 'rm -rf "$scratch"' EXIT

run_harness() {
  local name=$1 dir="$run_root/$1"
  mkdir -p "$dir" "$scratch/$name"
  # The committed corpus stays as it is: the run grows a copy.
  cp -R "fuzz/corpus/$name" "$dir/corpus"
  # shellcheck disable=SC2086 # FUZZ_ARGS holds several options
  TMPDIR="$scratch/$name" "$build_dir/bin/fuzz_$name" \
    -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -max_len=16384 -dict=fuzz/capture.dict -print_final_stats=1 \
    -artifact_prefix="$dir/" ${FUZZ_ARGS:-} "$dir/corpus" >"$dir/log" 2>&1
}

pids=()
for name in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
    wait -n || true
  done
  run_harness "$name" &
  pids+=($!)
done
status=0
for i in "${!harnesses[@]}"; do
  wait "${pids[$i]}" || status=1
done

found=0
for name in "${harnesses[@]}"; do
  dir="$run_root/$name"
  # The final statistics, or in fork mode the last progress line.
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" |
    tail -n 1)
  if [ -z "$runs" ]; then
    runs=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$dir/log" | tail -n 1)
  fi
  faults=$(find "$dir" -maxdepth 1 -type f \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) | sort)
  if [ -n "$faults" ]; then
    found=1
    echo "$name: $runs executions; faults saved:"
    echo "$faults" | sed 's/^/  /'
  else
    echo "$name: $runs executions, no fault (log: $dir/log)"
  fi
done
if [ "$found" -ne 0 ] || [ "$status" -ne 0 ]; then
  echo "fuzz.sh: a harness found a fault; its log is beside the saved input" >&2
  exit 1
fi
