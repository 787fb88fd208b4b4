#!/usr/bin/env bash
# Installs the build tools when a machine lacks them; a no-op where they are present.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev libgmock-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
# zlib: the demos' pictures are PNG. Netpbm: the README's line that makes a BMP for printmatch, which a test runs.
[ -f /usr/include/zlib.h ] || need+=(zlib1g-dev)
command -v ppmtobmp >/dev/null || need+=(netpbm)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi
