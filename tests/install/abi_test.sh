#!/usr/bin/env bash
# The kit's shared libraries against the ABI baseline of 2.0.0 (tests/install/abi/, written by
# tools/abi_baseline.sh): abidiff reports any change to a function, variable or type the
# installed headers give a program, or a symbol gone, and the test fails on it. New functions
# and variables are compatible and pass. Each changed type is reported once, by itself (leaf
# changes), so that a public type changes the ABI even where only a standard container holds it;
# changes to types that no installed header defines (the libraries' insides, the standard
# library's own members) are left out, so that only the public interface counts.
#   abi_test.sh PREFIX BASELINE_DIR     (the libraries in PREFIX/lib, as tools/abi_build.sh
#                                       installs them)
# Skipped (77) where abigail-tools is not installed, or on a machine other than the baseline's.
set -euo pipefail

prefix=$1 baseline=$2
if ! command -v abidiff >/dev/null; then
  echo "SKIP: abidiff (abigail-tools) is not installed"
  exit 77
fi
if [ "$(uname -m)" != x86_64 ]; then
  echo "SKIP: the baseline is of x86-64, this machine is $(uname -m)"
  exit 77
fi

report=$(mktemp)
trap 'rm -f "$report"' EXIT
failures=0
for library in platform kit terminal virtual_console; do
  status=0
  abidiff --leaf-changes-only --no-added-syms --headers-dir2 "$prefix/include" --drop-private-types \
    "$baseline/libappgen_$library.abi" "$prefix/lib/libappgen_$library.so" >"$report" 2>&1 ||
    status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAIL: libappgen_$library against the baseline (abidiff status $status):" >&2
    cat "$report" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "the four libraries keep the ABI of the baseline"
