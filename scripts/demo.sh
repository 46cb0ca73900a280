#!/usr/bin/env bash
# The main job from start to end: builds the capture device, velcomp and the
# example application, records a baseline capture of the example scene,
# records it again unchanged and with small changes, and compares.
#   scripts/demo.sh [build-dir] [extra CMake arguments...]
# The build directory defaults to build-demo. The ANARI SDK is chosen as in
# any build (ANARI_CAPTURE_SDK, default AUTO: an installed SDK if CMake finds
# one, the stand-in otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/first-argument.sh
check_first_argument "usage: scripts/demo.sh [build-dir] [extra CMake arguments...]" "$@"

build_dir=${1:-build-demo}
shift || true

heading() { printf '\n== %s\n' "$*"; }
show() { printf '$ %s\n' "$*"; }

scripts/ensure-deps.sh

heading "Building the capture device, velcomp and the example application"
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S . -B "$build_dir" "${generator[@]}" \
  -DANARI_CAPTURE_SDK="${ANARI_CAPTURE_SDK:-AUTO}" \
  -DBUILD_TESTING=OFF -DANARI_CAPTURE_BENCHMARKS=OFF "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc 2>/dev/null || echo 2)" \
  >/dev/null
echo "built in $build_dir"

example=$build_dir/bin/example_scene
velcomp=$build_dir/bin/velcomp
# The ANARI front end finds the device library by name on this path.
LD_LIBRARY_PATH=$(cat "$build_dir/examples/library-path.txt")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
export LD_LIBRARY_PATH
unset ANARI_CAPTURE_DIR

captures=$build_dir/demo-captures
rm -rf "$captures"
capture=frame0000_render0000.capture

record() {
  local name=$1
  shift
  show example_scene --capture-dir "$captures/$name" "$@"
  "$example" --capture-dir "$captures/$name" "$@"
}

# Runs velcomp and checks that it exits as the demo expects.
compare() {
  local want=$1
  shift
  show velcomp "$@"
  local code=0
  "$velcomp" "$@" || code=$?
  echo "(exit code $code)"
  if [ "$code" != "$want" ]; then
    echo "demo: velcomp exited $code, expected $want" >&2
    exit 1
  fi
}

heading "Recording a baseline of the example scene"
record baseline
echo "wrote $captures/baseline/$capture and its blobs/"

heading "Recording the same scene again: the captures match"
record again
compare 0 "$captures/baseline/$capture" "$captures/again/$capture"

heading "Recording with one vertex moved by 1e-7 and the world's surfaces reordered"
record changed --move-vertex --reorder-surfaces
compare 1 "$captures/baseline/$capture" "$captures/changed/$capture"

heading "The same pair with world.surface as a set: the mesh with the moved vertex has no partner"
compare 1 --unordered-array world.surface \
  "$captures/baseline/$capture" "$captures/changed/$capture"

heading "The same pair within a float tolerance, world.surface as a set: a match"
compare 0 --abs-tol 1e-6 --unordered-array world.surface \
  "$captures/baseline/$capture" "$captures/changed/$capture"

heading "A parameter of another type is a difference no tolerance hides"
record retyped --retype-parameter
compare 1 --abs-tol 1e-6 "$captures/baseline/$capture" \
  "$captures/retyped/$capture"

heading "Done"
echo "captures are in $captures; compare any two with $velcomp"
