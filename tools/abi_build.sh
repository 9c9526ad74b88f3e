#!/usr/bin/env bash
# Builds the kit's shared libraries as their ABI baseline is taken from, and installs them with
# their headers into a prefix (the libraries in PREFIX/lib): the same build for
# tools/abi_baseline.sh and for the tests of the exported symbols and of the ABI.
#   tools/abi_build.sh SOURCE_DIR BUILD_DIR PREFIX [CXX]
# With debugging information, which abidw reads the types from, and the project's flags alone
# (none from the environment), so that the baseline and the tests see the same libraries.
set -euo pipefail

source=$1 build=$2 prefix=$3 cxx=${4:-c++}
unset CPPFLAGS CXXFLAGS LDFLAGS
mkdir -p "$build"
log=$build/abi_build.log

if ! {
  cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_SHARED_LIBS=ON \
    -DAPPGEN_TESTS=OFF -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_INSTALL_LIBDIR=lib &&
    cmake --build "$build" -j 4 &&
    rm -rf "$prefix" &&
    cmake --install "$build" --prefix "$prefix" --component development
} >"$log" 2>&1; then
  cat "$log" >&2
  echo "FAIL: the shared build in $build" >&2
  exit 1
fi
