#!/bin/sh
# Round trip of captures through capture-replay: records captures with a
# command, replays each one onto the capture device, and checks with
# velcomp --ignore-calls that the replayed scene's capture equals the
# original.
#
#   round_trip.sh <capture-replay> <velcomp> <work-dir> app <command...>
#   round_trip.sh <capture-replay> <velcomp> <work-dir> gtest <test-binary>
#
# "app" runs the command once with ANARI_CAPTURE_DIR set; "gtest" runs every
# test of a GoogleTest binary on its own, each with a directory of its own.
set -u

replay=$1 velcomp=$2 work=$3 producer=$4
shift 4

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work/original" || fail "cannot create $work"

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
*) fail "unknown producer '$producer'" ;;
esac

# The capture text without its calls block.
without_calls() {
  awk '/^calls \{$/ { skip = 1 } !skip { print } /^}$/ { skip = 0 }' "$1"
}

captures=$(find "$work/original" -name '*.capture' | sort)
[ -n "$captures" ] || fail "no capture was written"

for c in $captures; do
  name=${c#"$work/original/"}
  out=$work/replayed/$name
  mkdir -p "$out" || fail "cannot create $out"
  ANARI_CAPTURE_DIR=$out "$replay" --library capture "$c" \
    >"$out/replay.out" 2>"$out/replay.err"
  code=$?
  [ "$code" = 0 ] ||
    fail "capture-replay exited $code for $name: $(cat "$out/replay.err")"
  replayed=$out/frame0000_render0000.capture
  if "$velcomp" --quiet "$c" "$c" 2>/dev/null; then
    "$velcomp" --ignore-calls "$c" "$replayed" >"$out/velcomp.out" 2>&1 ||
      fail "the replay of $name differs: $(cat "$out/velcomp.out")"
  else
    # velcomp cannot compare this capture even with itself (it nests deeper
    # than velcomp follows): the texts must then be equal but for the calls.
    without_calls "$c" >"$out/original.text"
    without_calls "$replayed" >"$out/replayed.text"
    cmp -s "$out/original.text" "$out/replayed.text" ||
      fail "the replay of $name differs from the original text"
  fi
done
echo "ok: $(echo "$captures" | wc -l) capture(s) replayed and found equal"
