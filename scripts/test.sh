#!/usr/bin/env bash
# Builds and runs the whole test suite: optimised build, then again under ASan/UBSan, then the
# multi-threaded tests under ThreadSanitizer, then a cross build for aarch64 whose whole suite
# runs under qemu user mode.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/setup_cross.sh
jobs=${QV_JOBS:-$(nproc)}
for preset in release sanitize concurrency aarch64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
