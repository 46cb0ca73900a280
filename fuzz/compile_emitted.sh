#!/bin/sh
# Emits the programs of the emitter's seed inputs and compiles each with
# -fsyntax-only -Werror against the ANARI headers.
#   compile_emitted.sh <fuzz_emit_sample> <cc> <include dirs, ':'-separated>
#                      <work dir> <input>...
set -eu
sample=$1 cc=$2 includes=$3 work=$4
shift 4
rm -rf "$work"
"$sample" "$work" "$@"
flags=""
old_ifs=$IFS
IFS=:
for dir in $includes; do
  flags="$flags -I$dir"
done
IFS=$old_ifs
n=0
for input in "$@"; do
  # shellcheck disable=SC2086 # one word per include flag
  if ! "$cc" -std=c99 -Wall -Wextra -Werror -fsyntax-only $flags \
      "$work/$n/out/program/scene.c"; then
    echo "the program of $input does not compile" >&2
    exit 1
  fi
  n=$((n + 1))
done
echo "$n emitted programs compile"
