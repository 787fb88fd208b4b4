#!/usr/bin/env bash
# Runs "Fast Anisotropic Diffusion" on a print and writes the before and after images.
#   scripts/diffusion_demo.sh                  a synthetic print from fpgen; writes docs/diffusion_*.png
#   scripts/diffusion_demo.sh print.bmp [dir]  any 8-bit BMP (a sample print); writes it, the result and the
#                                              mask into dir (default build/release/samples), never docs/
# Expects a built release tree (cmake --preset release; cmake --build --preset release). Images are
# PNG where the build found zlib, else BMP.
set -euo pipefail
# Paths given from the caller's directory, before moving to the tree's root.
args=()
for a in "$@"; do args+=("$(realpath -m "$a")"); done
set -- "${args[@]+"${args[@]}"}"
cd "$(dirname "$0")/.."
build=build/release
for exe in "$build/tools/fpgen" "$build/tools/diffusion_demo"; do
  [ -x "$exe" ] || { echo "missing $exe: build the tree first" >&2; exit 1; }
done

ext=bmp
if "$build/tools/diffusion_demo" --formats | grep -qw png; then ext=png; fi
if [ $# -ge 1 ]; then
  input=$1
  out=${2:-$build/samples}
  # docs/ holds the pictures of the synthetic print only; a sample print's result never goes there.
  case "$(realpath -m "$out")/" in
    "$(realpath -m docs)"/*) echo "not writing $input's result into docs/: choose another directory" >&2; exit 1 ;;
  esac
  name=$(basename "$input" .bmp)
  mkdir -p "$out"
  written=("$out/${name}_before.$ext" "$out/${name}_after.$ext" "$out/${name}_mask.$ext")
else
  # The synthetic print is written beside its result; a sample print never is.
  out=docs
  input="$build/samples/diffusion_synthetic.bmp"
  mkdir -p "$build/samples" "$out"
  "$build/tools/fpgen" "$input" 3
  written=("$out/diffusion_before.$ext" "$out/diffusion_after.$ext" "$out/diffusion_mask.$ext")
fi
"$build/tools/diffusion_demo" "$input" "${written[1]}" "${written[2]}" "${written[0]}"
printf 'wrote %s\n' "${written[@]}"
