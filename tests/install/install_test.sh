#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks what landed there, and builds the example
# against that prefix alone: once through find_package(appgen), once through pkg-config.
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION LIBDIR CXX [FLAGS]
# FLAGS go to every compile and link of the example (a sanitizer build's libraries need the
# sanitizers in the program too).
set -euo pipefail

build=$1 source=$2 version=$3 libdir=$4 cxx=$5 flags=${6:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs a command quietly; on failure shows its output and ends the test.
quietly() {
  local log=$work/log
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "FAIL: $*" >&2
    exit 1
  fi
}

quietly cmake --install "$build" --prefix "$prefix"

for file in bin/appgen share/man/man1/appgen.1 \
  "$libdir"/libappgen_kit.a "$libdir"/libappgen_platform.a "$libdir"/libappgen_terminal.a \
  "$libdir"/libappgen_virtual_console.a \
  "$libdir"/cmake/appgen/appgenConfig.cmake "$libdir"/cmake/appgen/appgenConfigVersion.cmake \
  "$libdir"/pkgconfig/appgen-kit.pc \
  include/appgen/kit/getcstr.h include/appgen/kit/getline.h include/appgen/kit/get_int.h \
  include/appgen/kit/keys.h include/appgen/platform/conio.h \
  include/appgen/platform/terminal/terminal.h include/appgen/platform/virtual/virtual_console.h; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
[ -x "$prefix/bin/appgen" ] || fail "bin/appgen is not executable"

# The installed headers reach one another under appgen/ only.
if grep -rnE '#include "(kit|platform)/' "$prefix/include"; then
  fail "an installed header includes a header outside <appgen/...>"
fi

shown=$("$prefix/bin/appgen" --version) || fail "appgen --version exits with $?"
[ "$shown" = "appgen $version" ] || fail "appgen --version says \"$shown\""

page=$prefix/share/man/man1/appgen.1
warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff exits with $? on the manual page"
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
grep -q "^\.TH APPGEN 1 .*\"appgen $version\"" "$page" || fail "the manual page does not say appgen $version"
for section in NAME SYNOPSIS DESCRIPTION KEYS FILES "EXIT STATUS" ENVIRONMENT EXAMPLES; do
  grep -q "^\.SH \"\?$section\"\?\$" "$page" || fail "the manual page has no $section section"
done

# Without a terminal the example says so and ends with status 2: the terminal backend is linked.
check_without_terminal() {
  local program=$1 status=0
  "$program" </dev/null >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 2 ] || fail "$program without a terminal exits with $status"
  grep -q "standard input is not a terminal" "$work/err" || fail "$program without a terminal says: $(cat "$work/err")"
}

# Through find_package, with nothing but the prefix to find the kit in.
quietly cmake -S "$source/examples" -B "$work/find_package" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags"
grep -qx "appgen_DIR:PATH=$prefix/$libdir/cmake/appgen" "$work/find_package/CMakeCache.txt" ||
  fail "find_package took appgen from elsewhere: $(grep appgen_DIR "$work/find_package/CMakeCache.txt")"
quietly cmake --build "$work/find_package" -j 2
quietly "$work/find_package/contact_card_check"
check_without_terminal "$work/find_package/contact_card"

# Through pkg-config.
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
shown=$(pkg-config --modversion appgen-kit) || fail "pkg-config finds no appgen-kit"
[ "$shown" = "$version" ] || fail "pkg-config says appgen-kit $shown"
read -r -a kit_flags <<<"$(pkg-config --cflags --libs appgen-kit)"
read -r -a extra_flags <<<"$flags"
quietly "$cxx" -std=c++20 "${extra_flags[@]}" -o "$work/contact_card" \
  "$source/examples/contact_card.cpp" "$source/examples/contact_card_screen.cpp" "${kit_flags[@]}"
check_without_terminal "$work/contact_card"
# The README's program on run_on_terminal builds as it always has, and ends as it did.
sed -n '/^```cpp$/,/^```$/{/^```/d;p}' "$source/README.md" >"$work/readme_kit.cpp"
quietly "$cxx" -std=c++20 "${extra_flags[@]}" -o "$work/readme_kit" "$work/readme_kit.cpp" \
  "${kit_flags[@]}"
check_without_terminal "$work/readme_kit"

[ "$failures" -eq 0 ]
