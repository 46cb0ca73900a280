#!/bin/sh
# One record-and-compare check: records a baseline of the example scene,
# records it again with the given switches, optionally damages the second
# capture, runs velcomp and checks its exit code and output.
#
#   record_and_compare.sh <example> <velcomp> <work-dir> <exit-code> <damage>
#                         <switches> <velcomp-options> [line-pattern...]
#
# switches and velcomp-options are blank-separated lists (either may be
# empty); the switch --via-env records the second capture through
# ANARI_CAPTURE_DIR instead of --capture-dir. damage is one of: none,
# truncate, garbage, empty, missing, directory, delete-new-blob,
# shorten-new-blob. The output must consist of exactly the given lines, each
# matched literally except that "*" stands for any text and @WORK@ for the
# work directory; with exit code 2 it is read from standard error, otherwise
# from standard output, and the other stream must stay empty.
set -u

example=$1 velcomp=$2 work=$3 want_code=$4 damage=$5 switches=$6 options=$7
shift 7

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

unset ANARI_CAPTURE_DIR
rm -rf "$work"
mkdir -p "$work" || fail "cannot create $work"
expected_dir=$work/expected
actual_dir=$work/actual
capture=frame0000_render0000.capture

"$example" --capture-dir "$expected_dir" >"$work/example.out" 2>&1 ||
  fail "the baseline recording failed: $(cat "$work/example.out")"

via_env=no
record_switches=
for s in $switches; do
  if [ "$s" = --via-env ]; then via_env=yes; else
    record_switches="$record_switches $s"
  fi
done
# shellcheck disable=SC2086 # the switches are a blank-separated list
if [ $via_env = yes ]; then
  ANARI_CAPTURE_DIR=$actual_dir "$example" $record_switches \
    >"$work/example.out" 2>&1
else
  "$example" --capture-dir "$actual_dir" $record_switches \
    >"$work/example.out" 2>&1
fi || fail "the second recording failed: $(cat "$work/example.out")"

[ -f "$expected_dir/$capture" ] || fail "no baseline capture was written"
[ -f "$actual_dir/$capture" ] || fail "no second capture was written"

# Blob files that only the second capture has: the changed arrays.
new_blobs() {
  for b in "$actual_dir"/blobs/*.bin; do
    [ -e "$b" ] || continue
    [ -e "$expected_dir/blobs/${b##*/}" ] || echo "$b"
  done
}

actual_path=$actual_dir/$capture
case $damage in
none) ;;
truncate)
  # Without its last line the last block is not closed.
  sed '$d' "$actual_path" >"$work/cut" && mv "$work/cut" "$actual_path" ;;
garbage) printf '\000\377\r\n}\n{\n\033[' >"$actual_path" ;;
empty) : >"$actual_path" ;;
missing) actual_path=$work/no-such.capture ;;
directory) actual_path=$actual_dir ;;
delete-new-blob | shorten-new-blob)
  blobs=$(new_blobs)
  [ -n "$blobs" ] || fail "the second capture has no blob of its own"
  for b in $blobs; do
    if [ "$damage" = delete-new-blob ]; then rm -f "$b"; else
      head -c 4 "$b" >"$b.cut" && mv "$b.cut" "$b"
    fi
  done ;;
*) fail "unknown damage '$damage'" ;;
esac

# shellcheck disable=SC2086 # the options are a blank-separated list
"$velcomp" $options "$expected_dir/$capture" "$actual_path" \
  >"$work/velcomp.out" 2>"$work/velcomp.err"
code=$?

if [ "$want_code" = 2 ]; then
  report=$work/velcomp.err other=$work/velcomp.out
else
  report=$work/velcomp.out other=$work/velcomp.err
fi
show() {
  echo "--- standard output:" && cat "$work/velcomp.out"
  echo "--- standard error:" && cat "$work/velcomp.err"
}

[ "$code" = "$want_code" ] ||
  { show >&2; fail "velcomp exited $code, expected $want_code"; }
[ -s "$other" ] && { show >&2; fail "velcomp wrote to the wrong stream"; }

printf '%s\n' "$@" >"$work/expected.lines"
awk -v work="$work" '
  # A pattern is literal text in which "*" stands for any text and @WORK@
  # for the work directory.
  function matches(text, pattern,    parts, n, i, at) {
    gsub(/@WORK@/, work, pattern)
    n = split(pattern, parts, "*")
    if (n == 1)
      return text == pattern
    if (substr(text, 1, length(parts[1])) != parts[1])
      return 0
    text = substr(text, length(parts[1]) + 1)
    for (i = 2; i < n; ++i) {
      at = index(text, parts[i])
      if (at == 0)
        return 0
      text = substr(text, at + length(parts[i]))
    }
    return length(text) >= length(parts[n]) &&
      substr(text, length(text) - length(parts[n]) + 1) == parts[n]
  }
  NR == FNR { want[++wanted] = $0; next }
  {
    ++got
    if (got > wanted)
      printf "line %d, \"%s\", is one more than expected\n", got, $0
    else if (!matches($0, want[got]))
      printf "line %d is \"%s\", expected \"%s\"\n", got, $0, want[got]
    else
      next
    bad = 1
    exit 1
  }
  END {
    if (!bad && got != wanted) {
      printf "%d lines written, %d expected\n", got, wanted
      exit 1
    }
  }' "$work/expected.lines" "$report" >"$work/mismatch" ||
  { show >&2; fail "$(cat "$work/mismatch")"; }
echo "ok: velcomp exited $code with the expected output"
