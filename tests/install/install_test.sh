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

for file in bin/appgen share/man/man1/appgen.1 share/man/man5/appgen.5 \
  "$libdir"/libappgen_kit.a "$libdir"/libappgen_platform.a "$libdir"/libappgen_terminal.a \
  "$libdir"/libappgen_virtual_console.a \
  "$libdir"/cmake/appgen/appgenConfig.cmake "$libdir"/cmake/appgen/appgenConfigVersion.cmake \
  "$libdir"/pkgconfig/appgen-kit.pc "$libdir"/pkgconfig/appgen-virtual-console.pc \
  "$libdir"/pkgconfig/appgen-platform.pc share/man/man3/appgen-kit.3 share/doc/appgen/LICENSE \
  include/appgen/kit/getcstr.h include/appgen/kit/getline.h include/appgen/kit/get_int.h \
  include/appgen/kit/keys.h include/appgen/platform/conio.h \
  include/appgen/platform/terminal/terminal.h include/appgen/platform/virtual/virtual_console.h; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
[ -x "$prefix/bin/appgen" ] || fail "bin/appgen is not executable"

# The installed headers reach one another under appgen/ only, each compiles on its own (so none
# includes a header that is not installed), and the backends' internals stay out.
if grep -rnE '#include "(kit|platform)/' "$prefix/include"; then
  fail "an installed header includes a header outside <appgen/...>"
fi
while read -r header; do
  echo "#include <${header#"$prefix/include/"}>" >"$work/header.cpp"
  "$cxx" -std=c++20 -fsyntax-only -I"$prefix/include" "$work/header.cpp" 2>"$work/log" ||
    fail "${header#"$prefix/"} does not compile on its own: $(cat "$work/log")"
done < <(find "$prefix/include" -name '*.h')
for internal in kit/char_class.h platform/terminal/key_decoder.h platform/terminal/terminal_io.h \
  platform/windows platform/console/bios.h platform/console/machine.h platform/console/console_state.h \
  platform/file/file_faults.h; do
  [ ! -e "$prefix/include/appgen/$internal" ] || fail "include/appgen/$internal is installed"
done

shown=$("$prefix/bin/appgen" --version) || fail "appgen --version exits with $?"
[ "${shown%%$'\n'*}" = "appgen $version" ] || fail "appgen --version says \"$shown\""
grep -qxF "$(grep -m 1 '^Copyright ' "$source/LICENSE")" <<<"$shown" ||
  fail "appgen --version does not give LICENSE's copyright line: \"$shown\""

page=$prefix/share/man/man1/appgen.1
warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff exits with $? on the manual page"
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
grep -q "^\.TH APPGEN 1 .*\"appgen $version\"" "$page" || fail "the manual page does not say appgen $version"
for section in NAME SYNOPSIS DESCRIPTION KEYS FILES "EXIT STATUS" ENVIRONMENT EXAMPLES; do
  grep -q "^\.SH \"\?$section\"\?\$" "$page" || fail "the manual page has no $section section"
done

# The application file's page renders cleanly (its tables through tbl) and says what a hub needs.
file_page=$prefix/share/man/man5/appgen.5
warnings=$(groff -t -man -ww -z "$file_page" 2>&1) || fail "groff exits with $? on appgen(5)"
[ -z "$warnings" ] || fail "appgen(5) renders with warnings: $warnings"
for section in NAME DESCRIPTION "FILE NAME" FIELDS "CHARACTER SET" "READING THE FILE" EXAMPLES; do
  grep -q "^\.SH \"\?$section\"\?\$" "$file_page" || fail "appgen(5) has no $section section"
done
grep -q '^\.BR appgen (5)' "$page" || fail "appgen(1) does not refer to appgen(5)"

# The kit's manual pages render cleanly; appgen-kit(3) names every installed header, each page of
# a routine group has the sections of a library reference, and every page one of them refers to
# is installed.
man3=$prefix/share/man/man3
kit_page=$man3/appgen-kit.3
for page in "$man3"/*; do
  warnings=$(groff -t -man -ww -z "$page" 2>&1) || fail "groff exits with $? on $(basename "$page")"
  [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings: $warnings"
  grep -q "^\.TH [^ ]* 3[a-z]* .*\"appgen $version\"" "$page" || fail "$(basename "$page") does not say appgen $version"
  while read -r name section; do
    [ -f "$man3/$name.$section" ] || fail "$(basename "$page") refers to $name($section), which is not installed"
  done < <(sed -n 's/^\.BR \([a-z_-]*\) (\(3[a-z]*\)).*/\1 \2/p' "$page")
done
for section in NAME SYNOPSIS DESCRIPTION ROUTINES HEADERS EXAMPLES "SEE ALSO"; do
  grep -q "^\.SH \"\?$section\"\?\$" "$kit_page" || fail "appgen-kit(3) has no $section section"
done
for page in "$man3"/*.3appgen; do
  for section in NAME SYNOPSIS DESCRIPTION "RETURN VALUE" ERRORS EXAMPLES "SEE ALSO"; do
    grep -q "^\.SH \"\?$section\"\?\$" "$page" || fail "$(basename "$page") has no $section section"
  done
  grep -q "^\.BR appgen-kit (3)" "$page" || fail "$(basename "$page") does not refer to appgen-kit(3)"
done
for section in HOOKS "KEY CODES"; do
  grep -q "^\.SH \"\?$section\"\?\$" "$man3/get_chr.3appgen" || fail "get_chr(3appgen) has no $section section"
done
while read -r header; do
  grep -q "$(basename "$header")" "$kit_page" || fail "appgen-kit(3) does not name $(basename "$header")"
done < <(find "$prefix/include" -name '*.h')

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
check_without_terminal "$work/find_package/ask_name"
# The platform alone: code page 437 and the key table, without the kit or a backend.
platform_alone_says() {
  local shown
  shown=$("$1") || fail "$1 exits with $?"
  [ "$shown" = "╔═╗ 59" ] || fail "$1 says \"$shown\""
}
quietly cmake -S "$source/tests/install/platform_alone" -B "$work/platform_alone" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags"
quietly cmake --build "$work/platform_alone"
platform_alone_says "$work/platform_alone/platform_alone"

# Through pkg-config.
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
shown=$(pkg-config --modversion appgen-kit) || fail "pkg-config finds no appgen-kit"
[ "$shown" = "$version" ] || fail "pkg-config says appgen-kit $shown"
read -r -a kit_flags <<<"$(pkg-config --cflags --libs appgen-kit)"
read -r -a extra_flags <<<"$flags"
quietly "$cxx" -std=c++20 "${extra_flags[@]}" -o "$work/contact_card" \
  "$source/examples/contact_card.cpp" "$source/examples/contact_card_screen.cpp" "${kit_flags[@]}"
check_without_terminal "$work/contact_card"
# The check on the virtual console, by the module of its own.
read -r -a virtual_flags <<<"$(pkg-config --cflags --libs appgen-virtual-console)"
quietly "$cxx" -std=c++20 "${extra_flags[@]}" -o "$work/contact_card_check" \
  "$source/examples/contact_card_check.cpp" "$source/examples/contact_card_screen.cpp" \
  "${virtual_flags[@]}"
quietly "$work/contact_card_check"

# The platform alone, by its module.
read -r -a platform_flags <<<"$(pkg-config --cflags --libs appgen-platform)"
quietly "$cxx" -std=c++20 "${extra_flags[@]}" -o "$work/platform_alone_pc" \
  "$source/tests/install/platform_alone/platform_alone.cpp" "${platform_flags[@]}"
platform_alone_says "$work/platform_alone_pc"

# The README's kit example, as it stands there: examples/ask_name.cpp, which the example's build
# makes for Windows too.
sed -n '/^```cpp$/,/^```$/p' "$source/README.md" | sed '1d;$d' >"$work/readme_example.cpp"
grep -q 'platform::run(' "$work/readme_example.cpp" || fail "the README has no kit example on platform::run"
cmp -s "$work/readme_example.cpp" "$source/examples/ask_name.cpp" ||
  fail "the README's kit example is not examples/ask_name.cpp: $(diff "$work/readme_example.cpp" "$source/examples/ask_name.cpp")"
quietly "$cxx" -std=c++20 "${extra_flags[@]}" -o "$work/readme_example" "$work/readme_example.cpp" \
  "${kit_flags[@]}"
check_without_terminal "$work/readme_example"

[ "$failures" -eq 0 ]
