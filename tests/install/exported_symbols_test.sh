#!/usr/bin/env bash
# Every symbol the kit's shared libraries export is one the installed headers declare: a
# function, variable or class of theirs (with its vtable, type information and thunks), found
# by compiling a use of its name against the installed headers alone, or a member of such a
# class that they name. Each other one is printed, with its library. And nothing a program calls
# is missing: the example and its check on the virtual console build against the shared
# libraries alone, and the check passes.
#   exported_symbols_test.sh PREFIX CXX SOURCE_DIR   (the libraries in PREFIX/lib, as
#                                                    tools/abi_build.sh installs them)
set -euo pipefail

prefix=$1 cxx=$2 source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
headers=$prefix/include

# The namespaces the installed headers open (platform, kit, con, ...).
grep -rhoE '^namespace [A-Za-z_][A-Za-z0-9_:]*' "$headers" | sed 's/^namespace //' | sort -u \
  >"$work/namespaces"

# What a demangled symbol names: a class (its vtable, type information or constructors), a
# member of a class, or a function or variable of a namespace. Prints "kind name [member]".
entity_of() {
  local symbol=$1 kind=other
  case $symbol in
    "typeinfo name for "* | "typeinfo for "* | "vtable for "* | "VTT for "*)
      echo "class ${symbol#* for }"
      return
      ;;
  esac
  symbol=${symbol#non-virtual thunk to }
  symbol=${symbol#virtual thunk to }
  symbol=$(sed -E 's/\[abi:[^]]*\]//g; s/\(.*$//' <<<"$symbol")
  local scope=${symbol%::*} name=${symbol##*::}
  if [ "$scope" = "$symbol" ]; then
    kind=other
  elif grep -qxF -- "$scope" "$work/namespaces"; then
    kind=namespace
  elif [ "$name" = "${scope##*::}" ] || [ "$name" = "~${scope##*::}" ]; then
    echo "class $scope"
    return
  else
    kind=member
  fi
  echo "$kind $symbol"
}

# One probe per symbol, each in a namespace of its own so that none clashes with another; its
# line tells which symbol a compile error is about.
{
  while read -r header; do echo "#include <${header#"$headers/"}>"; done \
    < <(find "$headers" -name '*.h' | sort)
} >"$work/probe.cpp"
: >"$work/lines"
: >"$work/members"
count=0
for library in "$prefix"/lib/libappgen_*.so; do
  while read -r symbol; do
    count=$((count + 1))
    read -r kind name <<<"$(entity_of "$symbol")"
    case $kind in
      class) probe="using type = ::$name;" ;;
      namespace) probe="using ::$name;" ;;
      member)
        probe="using type = ::${name%::*};"
        # A member of a public class: the installed headers must name it.
        grep -rqw -- "${name##*::}" "$headers" ||
          echo "$(basename "$library"): $symbol" >>"$work/members"
        ;;
      *) probe="#error not a name of the installed headers" ;;
    esac
    echo "namespace probe_$count { $probe }" >>"$work/probe.cpp"
    echo "$(wc -l <"$work/probe.cpp") $(basename "$library"): $symbol" >>"$work/lines"
  done < <(nm -D --defined-only --format=posix "$library" | cut -d' ' -f1 | c++filt)
done

"$cxx" -std=c++20 -fsyntax-only -I"$headers" "$work/probe.cpp" 2>"$work/errors" || true
{ grep -oE '^[^:]*probe\.cpp:[0-9]+:' "$work/errors" || true; } | sed -E 's/.*:([0-9]+):$/\1/' |
  sort -un >"$work/failed"
outside=$({
  join <(sort -k1,1 "$work/lines") <(sort -k1,1 "$work/failed") | cut -d' ' -f2-
  cat "$work/members"
} | sort -u)

if [ "$count" -eq 0 ]; then
  echo "FAIL: no exported symbols found in $prefix/lib" >&2
  exit 1
fi
if [ -n "$outside" ]; then
  echo "FAIL: exported, but not in the installed headers:" >&2
  echo "$outside" >&2
  exit 1
fi
echo "$count exported symbols, each in the installed headers"

if ! {
  cmake -S "$source/examples" -B "$work/examples" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" && cmake --build "$work/examples" -j 2 &&
    LD_LIBRARY_PATH=$prefix/lib "$work/examples/contact_card_check"
} >"$work/log" 2>&1; then
  cat "$work/log" >&2
  echo "FAIL: the example on the shared libraries" >&2
  exit 1
fi
echo "the example and its check build against the shared libraries, and the check passes"
