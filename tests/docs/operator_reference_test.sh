#!/usr/bin/env bash
# Regenerates the operator reference from the built module and compares it with docs/operators.md.
set -euo pipefail
tool=$1
module=$2
source=$3
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT
"$tool" "$module" "$source" "$fresh" >/dev/null
if ! diff -u "$source/docs/operators.md" "$fresh"; then
  echo "docs/operators.md is stale; regenerate it with"
  echo "  ./build/release/tools/operator_reference build/release/plugin/imaging.so . docs/operators.md"
  exit 1
fi
