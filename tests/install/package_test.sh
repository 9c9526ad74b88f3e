#!/usr/bin/env bash
# Builds the Debian packages as Debian builds a package (dpkg-buildflags' hardening, installed
# under /usr) in a build tree of its own, kept in BUILD_DIR between runs, and checks their names,
# files, fields and hardening; lintian -I --pedantic, where it is installed, must find nothing.
# Every object is then built again, and the packages of the two builds must be the same bytes.
#   package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail

build=$1 source=$2 version=$3
package_build=$build/package-build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs a command quietly; on failure shows its output and ends the test.
quietly() {
  if ! "$@" >"$work/log" 2>&1; then
    cat "$work/log" >&2
    echo "FAIL: $*" >&2
    exit 1
  fi
}

# The packages into the directory given, from the build tree; what follows it is given to the
# build (--clean-first: every object anew).
make_packages() {
  local packages=$1
  shift
  (
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
    quietly cmake -S "$source" -B "$package_build" -DCMAKE_BUILD_TYPE=None \
      -DCMAKE_INSTALL_PREFIX=/usr -DAPPGEN_TESTS=OFF
    quietly cmake --build "$package_build" -j 4 "$@"
  )
  quietly cpack --config "$package_build/CPackConfig.cmake" -G DEB -B "$packages"
}

# The time the packages' files carry, as the README's recipe sets it.
SOURCE_DATE_EPOCH=$("$source/tools/source_date_epoch.sh" "$source")
export SOURCE_DATE_EPOCH
make_packages "$work/first"

arch=$(dpkg --print-architecture)
program_name=appgen_${version}_$arch.deb
kit_name=libappgen-kit-dev_${version}_$arch.deb
program=$work/first/$program_name
kit=$work/first/$kit_name
for package in "$program" "$kit"; do
  [ -f "$package" ] || {
    echo "FAIL: no $(basename "$package") among: $(ls "$work/first")" >&2
    exit 1
  }
done

make_packages "$work/again" --clean-first
for name in "$program_name" "$kit_name"; do
  cmp "$work/first/$name" "$work/again/$name" >/dev/null ||
    fail "$name differs between two builds: $(cmp "$work/first/$name" "$work/again/$name" 2>&1)"
done

files_of() { dpkg-deb -c "$1" | awk '{ print $6 }'; }
file_of() { dpkg-deb --fsys-tarfile "$1" | tar -xOf - "$2"; }
field() { dpkg-deb -f "$1" "$2"; }

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=./usr/lib/$multiarch
expected_program_files=(./usr/bin/appgen ./usr/share/man/man1/appgen.1.gz
  ./usr/share/man/man5/appgen.5.gz ./usr/share/doc/appgen/copyright ./usr/share/doc/appgen/changelog.gz
  ./usr/share/doc/appgen/examples/appgen-telnet.socket ./usr/share/doc/appgen/examples/appgen-telnet@.service
  ./usr/share/doc/appgen/examples/inetd.conf)
expected_kit_files=(./usr/share/man/man3/appgen-kit.3.gz ./usr/share/man/man3/getline.3appgen.gz
  ./usr/share/man/man3/virtual_console.3appgen.gz "$lib"/pkgconfig/appgen-platform.pc
  ./usr/share/doc/libappgen-kit-dev/copyright ./usr/share/doc/libappgen-kit-dev/changelog.gz
  "$lib"/libappgen_kit.a "$lib"/libappgen_platform.a "$lib"/libappgen_terminal.a
  "$lib"/libappgen_virtual_console.a "$lib"/cmake/appgen/appgenConfig.cmake
  "$lib"/pkgconfig/appgen-kit.pc "$lib"/pkgconfig/appgen-virtual-console.pc
  ./usr/include/appgen/kit/getcstr.h ./usr/include/appgen/platform/terminal/terminal.h
  ./usr/include/appgen/platform/virtual/virtual_console.h)
program_files=$(files_of "$program")
kit_files=$(files_of "$kit")
for file in "${expected_program_files[@]}"; do
  grep -qx "$file" <<<"$program_files" || fail "appgen holds no $file"
done
for file in "${expected_kit_files[@]}"; do
  grep -qx "$file" <<<"$kit_files" || fail "libappgen-kit-dev holds no $file"
done
if grep -E 'key_decoder|terminal_io|/windows/|char_class' <<<"$kit_files"; then
  fail "libappgen-kit-dev holds a header that is not public"
fi

# Debian's copyright file holds LICENSE's text; the changelog names this version.
licence_body=$(tail -n +5 "$source/LICENSE")
for package in "$program" "$kit"; do
  name=$(field "$package" Package)
  copyright=$(file_of "$package" "./usr/share/doc/$name/copyright")
  head -n 1 <<<"$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$name's copyright file is not in the machine-readable format"
  # The stand-alone licence paragraph, its lines unindented.
  awk 'text { print } previous == "" && $0 == "License: Expat" { text = 1 } { previous = $0 }' \
    <<<"$copyright" | sed 's/^ //; s/^\.$//' |
    diff - <(echo "$licence_body") >/dev/null || fail "$name's copyright file does not hold LICENSE"
  file_of "$package" "./usr/share/doc/$name/changelog.gz" | gzip -dc | head -n 1 |
    grep -q "^appgen ($version) " || fail "$name's changelog.gz does not begin with $version"
  [ "$(field "$package" Version)" = "$version" ] || fail "$name's Version: $(field "$package" Version)"
  [ -n "$(field "$package" Maintainer)" ] || fail "$name has no Maintainer"
done

# The program links the C++ runtime as shared libraries, as dpkg-shlibdeps names them.
for library in libc6 libtinfo6 libstdc++6 libgcc-s1; do
  grep -q "$library" <<<"$(field "$program" Depends)" ||
    fail "Depends: $(field "$program" Depends) lacks $library"
done

# dpkg-buildflags' hardening reached the program, and the compiler's notes are gone.
file_of "$program" ./usr/bin/appgen >"$work/appgen"
headers=$(readelf -h -d -l -S -W "$work/appgen")
symbols=$(readelf --dyn-syms -W "$work/appgen")
grep -q 'Type: *DYN' <<<"$headers" || fail "the program is not position-independent"
grep -q 'GNU_RELRO' <<<"$headers" || fail "the program has no read-only relocations"
grep -q 'BIND_NOW' <<<"$headers" || fail "the program is not bound at once (-z now)"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "the program has no stack protector"
grep -q '_chk@' <<<"$(grep -v __stack_chk_fail <<<"$symbols")" || fail "the program is not fortified"
if grep -q '\.comment' <<<"$headers"; then fail "the program keeps its .comment section"; fi

if command -v lintian >/dev/null; then
  tags=$(lintian -I --pedantic "$program" "$kit" 2>/dev/null) || fail "lintian exits with $?"
  [ -z "$tags" ] || fail "lintian says: $tags"
else
  echo "lintian is not installed: the packages are not checked by it"
fi

[ "$failures" -eq 0 ]
