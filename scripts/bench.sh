#!/usr/bin/env bash
# Builds the benchmark programs in Release and runs the ones that measure the
# capture device and velcomp beside a reference, printing each ratio beside
# its target:
#   scripts/bench.sh [build-dir] [extra CMake arguments...]
# The build directory defaults to build-bench; the SDK is chosen as in any
# build (ANARI_CAPTURE_SDK, default AUTO). The environment variable
# BENCH_LONG_CHECK=1 also runs the long check of the float text (ten million
# random patterns of each kind against the plain printf rule).
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/first-argument.sh
check_first_argument "usage: scripts/bench.sh [build-dir] [extra CMake arguments...]" "$@"

build_dir=${1:-build-bench}
shift || true

scripts/ensure-deps.sh --tests

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DANARI_CAPTURE_SDK="${ANARI_CAPTURE_SDK:-AUTO}" -DBUILD_TESTING=ON \
  -DANARI_CAPTURE_BENCHMARKS=ON "$@" >/dev/null
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
cmake --build "$build_dir" --parallel "$jobs" --target capture_text_bench \
  capture_device_calls_bench capture_writer_bench \
  capture_unselected_render_bench capture_passthrough_bench \
  capture_text_long_check \
  velcomp_beside_tools_bench velcomp_report_bench velcomp >/dev/null

# The device libraries, and the SDK's own ones (its sink device is the
# reference for memory), must be found by the front end.
sdk_config=$(sed -n 's/^anari_DIR:PATH=//p' "$build_dir/CMakeCache.txt")
frontend_dir=""
if [ -n "$sdk_config" ] && [ -d "$sdk_config/../.." ]; then
  frontend_dir=$(cd "$sdk_config/../.." && pwd)
fi
export LD_LIBRARY_PATH="$build_dir/lib${frontend_dir:+:$frontend_dir}${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

summary=()
run() {
  local name=$1
  shift
  printf '\n== %s\n' "$name"
  local out
  out=$("$build_dir/bin/$name" "$@" | tee /dev/stderr)
  summary+=("$(printf '%s\n' "$out" |
    sed -n '/^project beside reference\|^work  /,$p')")
}

run capture_text_bench --benchmark_repetitions=3
run capture_device_calls_bench --benchmark_repetitions=3 --benchmark_min_time=0.3
run capture_writer_bench
run capture_unselected_render_bench
# A 100,000-object scene through capture over the SDK's sink (the bare
# helium device on the stand-in) beside each of the two alone.
run capture_passthrough_bench
# velcomp beside GNU diff, cmp, numdiff and a plain read of two blob files
# (VELCOMP_BENCH_BLOB_MB sets their size, 1024 by default).
run velcomp_beside_tools_bench
# velcomp's HTML report beside its text report, and its picture comparison
# beside a plain libpng decode of both pictures.
run velcomp_report_bench --benchmark_repetitions=3

if [ "${BENCH_LONG_CHECK:-0}" = 1 ]; then
  printf '\n== capture_text_long_check\n'
  "$build_dir/bin/capture_text_long_check"
fi

printf '\n== Ratios\n'
printf '%s\n\n' "${summary[@]}"
