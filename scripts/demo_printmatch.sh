#!/usr/bin/env bash
# Compares synthetic prints with printmatch: the same finger twice (turned and shifted),
# then two different fingers. Expects a built tree (cmake --preset release; cmake --build --preset release).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
for exe in "$build/tools/fpgen" "$build/printmatch/printmatch"; do
  [ -x "$exe" ] || { echo "missing $exe: build the tree first" >&2; exit 1; }
done
samples="$build/samples"
mkdir -p "$samples"
"$build/tools/fpgen" "$samples/finger1_a.bmp" 1
"$build/tools/fpgen" "$samples/finger1_b.bmp" 1 12 18 -10 77
"$build/tools/fpgen" "$samples/finger2_a.bmp" 2
# Keys and answers as typed: start, two names, threshold, next pass, two names, threshold, quit.
status=0
printf '\n%s\n%s\n0.32\nc\n%s\n%s\n0.32\nq\n' \
  "$samples/finger1_a.bmp" "$samples/finger1_b.bmp" \
  "$samples/finger1_a.bmp" "$samples/finger2_a.bmp" | "$build/printmatch/printmatch" || status=$?
echo
# q ends the dialogue with status 113.
[ "$status" -eq 113 ] || { echo "printmatch ended with status $status" >&2; exit 1; }
