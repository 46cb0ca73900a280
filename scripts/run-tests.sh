#!/usr/bin/env bash
# Builds the project and runs its test suite.
#   scripts/run-tests.sh [build-dir] [extra CMake arguments...]
# The ANARI SDK defaults to the stand-in carried in sdk-standin/; set
# ANARI_CAPTURE_SDK=AUTO or INSTALLED in the environment to build on an
# installed SDK instead.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/first-argument.sh
check_first_argument "usage: scripts/run-tests.sh [build-dir] [extra CMake arguments...]" "$@"

scripts/ensure-deps.sh --tests

build_dir=${1:-build}
shift || true

generator=()
if command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build_dir" "${generator[@]}" \
  -DANARI_CAPTURE_SDK="${ANARI_CAPTURE_SDK:-STANDIN}" "$@"
cmake --build "$build_dir" --parallel "$jobs"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"
