#!/usr/bin/env bash
# Installs the build into a temporary prefix, then builds and runs hosts outside the project against
# it: tests/install/host through find_package(stelvane CONFIG), and the README's first host through
# pkg-config.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in lib/libstelvane.so lib/libqvbase.so lib/libdermalyn.a lib/stelvane/imaging.so bin/printmatch \
            include/stelvane/foundation/operator.h include/stelvane/imagemodel/image.h \
            include/stelvane/dermalyn/fingerprint.h include/stelvane/operators/morphology/pixel_group.h lib/cmake/stelvane/stelvaneConfig.cmake lib/pkgconfig/stelvane.pc; do
  [ -e "$prefix/$file" ] || { echo "missing from the install: $file"; exit 1; }
done

# Moved after installing: the package and the binaries find each other relative to the prefix.
mv "$prefix" "$work/moved"
prefix=$work/moved

cmake -S "$source/tests/install/host" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/cmake-host" >/dev/null
"$work/cmake-host/outside_host"

# The README's first host, built and run with the README's own lines, as written, with the default
# compiler; only the prefix differs.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
readme=$source/README.md
awk '/^```cpp$/ { keep = 1; next } /^```$/ && keep { exit } keep' "$readme" > "$work/first_host.cpp"
grep -q '^// first_host.cpp' "$work/first_host.cpp" || { echo "no first host in README.md"; exit 1; }
build_line=$(grep -E '^    c\+\+ first_host\.cpp ' "$readme" | sed 's/^    //')
run_line=$(grep -E '^    \./first_host ' "$readme" | sed 's/^    //')
[ -n "$build_line" ] && [ -n "$run_line" ] || { echo "no build or run line for the first host in README.md"; exit 1; }
cd "$work"
eval "$build_line"
eval "$run_line" > first_host.out
# A 7 x 7 image with one bright pixel: smoothed, the centre stays the brightest and the rows mirror.
awk 'NF != 7 { bad = 1 } { row[NR] = $0; mid[NR] = $4 }
     END { if (bad || NR != 7 || row[1] != row[7] || row[3] != row[5] || !(mid[4] > mid[3] && mid[3] > 0)) exit 1 }' \
  first_host.out || { echo "the first host printed:"; cat first_host.out; exit 1; }
