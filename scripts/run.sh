#!/usr/bin/env bash
# The main job: builds what it runs (printmatch, the imaging module, the demo tools; not the tests or
# benchmarks) and shows the three deliverables at work on generated input.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
echo "== Building printmatch, the imaging module and the demo tools (the tests and benchmarks are left out)"
cmake --build --preset release -j "$(nproc)" --target printmatch imaging fpgen diffusion_demo barcode_demo >/dev/null
echo "   built build/release/printmatch/printmatch and build/release/plugin/imaging.so"
echo
./scripts/demo_printmatch.sh
echo
echo "== \"Fast Anisotropic Diffusion\": enhances the ridges of a print and separates them from the background"
samples=build/release/samples
mkdir -p "$samples"
build/release/tools/fpgen "$samples/diffusion_synthetic.bmp" 3
echo "   input: a synthetic print from fpgen, $samples/diffusion_synthetic.bmp"
./scripts/diffusion_demo.sh "$samples/diffusion_synthetic.bmp" "$samples" | sed 's/^/   /'
echo
echo "== \"Barcode Recognition\": reads EAN and ITF symbols from a grey image"
# PNG where the build found zlib, else BMP.
ext=$(build/release/tools/diffusion_demo --formats | cut -d' ' -f1)
build/release/tools/barcode_demo "$samples/barcode_ean13.$ext" | sed 's/^/   /'
echo
echo "Next: ./scripts/test.sh runs the whole test suite; README.md shows a first host program and"
echo "docs/operators.md lists every operator with its ports."
