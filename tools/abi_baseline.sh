#!/usr/bin/env bash
# Writes the ABI baseline of the kit's shared libraries, tests/install/abi/libappgen_*.abi: what
# abidw reads of the types and symbols the installed headers give a program (their locations by
# file name alone, type ids by hash, so that the files do not depend on where the tree lies).
# abi_test compares every build's libraries with it. Run this only when the interface changes on
# purpose, with a new major version (the SONAME), and commit the files it writes.
#   tools/abi_baseline.sh [CXX]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$root/tools/abi_build.sh" "$root" "$work/build" "$work/prefix" "${1:-c++}"
for library in platform kit terminal virtual_console; do
  abidw --exported-interfaces-only --headers-dir "$work/prefix/include" --drop-private-types \
    --no-corpus-path --no-comp-dir-path --short-locs --type-id-style hash \
    --out-file "$root/tests/install/abi/libappgen_$library.abi" \
    "$work/prefix/lib/libappgen_$library.so"
done
