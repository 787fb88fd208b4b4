#!/usr/bin/env bash
# Installs the build into a temporary prefix, then builds and runs a host outside the project
# against it twice: through find_package(stelvane CONFIG) and through pkg-config.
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

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
module=$(pkg-config --variable=imaging_module stelvane)
# shellcheck disable=SC2046
c++ -std=c++20 "$source/tests/install/host/host.cpp" -DQV_MODULE="\"$module\"" $(pkg-config --cflags --libs stelvane) \
    -ldl -o "$work/pc-host"
"$work/pc-host"
