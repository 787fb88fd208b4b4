#!/usr/bin/env bash
# Compares synthetic prints with printmatch through its console dialogue: the same finger twice
# (turned and shifted), then two different fingers. Expects a built tree (cmake --preset release;
# cmake --build --preset release).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
for exe in "$build/tools/fpgen" "$build/printmatch/printmatch"; do
  [ -x "$exe" ] || { echo "missing $exe: build the tree first" >&2; exit 1; }
done
samples="$build/samples"
mkdir -p "$samples"
one_a="$samples/finger1_a.bmp" one_b="$samples/finger1_b.bmp" two="$samples/finger2_a.bmp"
"$build/tools/fpgen" "$one_a" 1
"$build/tools/fpgen" "$one_b" 1 12 18 -10 77
"$build/tools/fpgen" "$two" 2
echo "== printmatch: compares two fingerprint BMP files; synthetic prints from fpgen:"
echo "   $one_a  finger 1"
echo "   $one_b  finger 1 again, turned by 12 degrees, shifted by (18, -10), other noise"
echo "   $two  finger 2"
echo "   Typed into its dialogue: a key, the two names, the threshold 0.32, c (next pass), two names, 0.32, q."
# Keys and answers as typed: start, two names, threshold, next pass, two names, threshold, quit.
status=0
dialogue=$(printf '\n%s\n%s\n0.32\nc\n%s\n%s\n0.32\nq\n' "$one_a" "$one_b" "$one_a" "$two" |
  "$build/printmatch/printmatch") || status=$?
printf '%s\n' "$dialogue" | sed 's/^/   | /'
# q ends the dialogue with status 113.
[ "$status" -eq 113 ] || { echo "printmatch ended with status $status" >&2; exit 1; }
verdicts=$(printf '%s\n' "$dialogue" | grep -o 'The fingerprints are [a-z ]*identical')
echo "   finger1_a.bmp and finger1_b.bmp (one finger):   $(sed -n 1p <<<"$verdicts" | sed 's/The fingerprints are //')"
echo "   finger1_a.bmp and finger2_a.bmp (two fingers):  $(sed -n 2p <<<"$verdicts" | sed 's/The fingerprints are //')"
