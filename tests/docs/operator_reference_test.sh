#!/usr/bin/env bash
# Regenerates the operator reference from the built module and compares it with docs/operators.md.
#   operator_reference_test.sh <module> <source root> <generator command...>
set -euo pipefail
module=$1
source=$2
shift 2
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT
"$@" "$module" "$source" "$fresh" >/dev/null
if ! diff -u "$source/docs/operators.md" "$fresh"; then
  echo "docs/operators.md is stale; regenerate it with"
  echo "  ./build/release/tools/operator_reference build/release/plugin/imaging.so . docs/operators.md"
  exit 1
fi
