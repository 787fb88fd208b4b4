#!/usr/bin/env bash
# Builds and runs the whole test suite: optimised build, then again under ASan/UBSan, then the
# multi-threaded tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=${QV_JOBS:-$(nproc)}
for preset in release sanitize concurrency; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
