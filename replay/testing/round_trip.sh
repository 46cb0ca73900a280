#!/bin/sh
# Round trip of captures through capture-replay: records captures with a
# command, rebuilds each one's scene on the capture device, and checks with
# velcomp --ignore-calls that the new capture equals the original.
#
#   round_trip.sh <capture-replay> <velcomp> <work-dir> <way> app <command...>
#   round_trip.sh <capture-replay> <velcomp> <work-dir> <way> gtest <binary>
#   round_trip.sh <capture-replay> <velcomp> <work-dir> <way> fixture <capture>
#
# way "replay" replays the capture; way "emit-c" emits its C program,
# compiles it with $EMITTED_CC and $EMITTED_CFLAGS (warnings are errors)
# against the headers in the colon-separated $ANARI_INCLUDE_DIRS and the
# front end $ANARI_FRONTEND, and runs it. "app" runs the command once with ANARI_CAPTURE_DIR set;
# "gtest" runs every test of a GoogleTest binary on its own, each with a
# directory of its own; "fixture" takes a hand-written capture.
set -u

replay=$1 velcomp=$2 work=$3 way=$4 producer=$5
shift 5

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work/original" || fail "cannot create $work"

# Builds the scene of capture $1 the given way ($2); its capture goes to $3.
rebuild() {
  out=$3
  mkdir -p "$out" || fail "cannot create $out"
  if [ "$2" = emit-c ]; then
    program=$out/program
    "$replay" --emit-c "$program" "$1" >"$out/replay.out" 2>"$out/replay.err" ||
      fail "capture-replay --emit-c failed for $1: $(cat "$out/replay.err")"
    includes=$(echo "$ANARI_INCLUDE_DIRS" | tr ':' '\n' | sed 's/^/-I/')
    # shellcheck disable=SC2086 # one option per word
    "$EMITTED_CC" -std=c99 -Wall -Wextra -Wtrigraphs -Werror \
      ${EMITTED_CFLAGS:-} $includes \
      -o "$program/scene" "$program/scene.c" "$ANARI_FRONTEND" \
      >"$out/cc.out" 2>&1 ||
      fail "the program emitted for $1 does not compile: $(cat "$out/cc.out")"
    (cd "$program" && ANARI_CAPTURE_DIR=$out ./scene capture) \
      >"$out/scene.out" 2>&1 ||
      fail "the program emitted for $1 failed: $(cat "$out/scene.out")"
  else
    ANARI_CAPTURE_DIR=$out "$replay" --library capture "$1" \
      >"$out/replay.out" 2>"$out/replay.err" ||
      fail "capture-replay failed for $1: $(cat "$out/replay.err")"
  fi
}

# The capture text without its calls block.
without_calls() {
  awk '/^calls \{$/ { skip = 1 } !skip { print } /^}$/ { skip = 0 }' "$1"
}

# Checks that capture $2 of a rebuilt scene equals the original capture $1.
expect_equal() {
  if "$velcomp" --quiet "$1" "$1" 2>/dev/null; then
    "$velcomp" --ignore-calls "$1" "$2" >"$2.velcomp" 2>&1 ||
      fail "the rebuilt scene of $1 differs: $(cat "$2.velcomp")"
  else
    # velcomp cannot compare this capture even with itself (it nests deeper
    # than velcomp follows): the texts must then be equal but for the calls.
    without_calls "$1" >"$2.original"
    without_calls "$2" >"$2.rebuilt"
    cmp -s "$2.original" "$2.rebuilt" ||
      fail "the rebuilt scene of $1 differs from the original text"
  fi
}

case $producer in
app)
  ANARI_CAPTURE_DIR=$work/original "$@" >"$work/producer.out" 2>&1 ||
    fail "the recording failed: $(cat "$work/producer.out")" ;;
gtest)
  tests=$("$1" --gtest_list_tests | awk '/^[^ ]/ { s = $1 } /^  / { print s $1 }')
  [ -n "$tests" ] || fail "$1 lists no tests"
  for t in $tests; do
    ANARI_CAPTURE_DIR=$work/original/$t "$1" --gtest_filter="$t" \
      >"$work/producer.out" 2>&1 ||
      fail "the test $t failed: $(cat "$work/producer.out")"
  done ;;
fixture)
  # A hand-written capture: its replay onto the capture device is the
  # original, and the fixture itself, IDs and all, must rebuild to it too.
  rebuild "$1" replay "$work/original"
  rebuild "$1" "$way" "$work/fixture"
  expect_equal "$work/original/frame0000_render0000.capture" \
    "$work/fixture/frame0000_render0000.capture" ;;
*) fail "unknown producer '$producer'" ;;
esac

captures=$(find "$work/original" -name '*.capture' | sort)
[ -n "$captures" ] || fail "no capture was written"

for c in $captures; do
  name=${c#"$work/original/"}
  rebuild "$c" "$way" "$work/rebuilt/$name"
  expect_equal "$c" "$work/rebuilt/$name/frame0000_render0000.capture"
done
echo "ok: $(echo "$captures" | wc -l) capture(s) rebuilt ($way) and found equal"
