#!/usr/bin/env bash
# Installs OpenCV, the peer the linear-filter benchmarks measure against, when it is missing.
# Benchmark-only: the library and its tests build without it.
set -euo pipefail
if [ -f /usr/include/opencv4/opencv2/imgproc.hpp ] || dpkg -s libopencv-dev >/dev/null 2>&1; then
  exit 0
fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y libopencv-dev
