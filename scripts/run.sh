#!/usr/bin/env bash
# Builds the optimised tree and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [ -x scripts/demo_printmatch.sh ]; then
  exec ./scripts/demo_printmatch.sh
fi
echo "built: $(ls build/release/foundation/libstelvane.so)"
