#!/usr/bin/env bash
# Makes the Debian package of the build and checks its name, its files and its fields.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail

build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/log" 2>&1; then
  cat "$work/log" >&2
  echo "FAIL: cpack" >&2
  exit 1
fi
package=$work/appgen_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$package" ]; then
  echo "FAIL: no $(basename "$package") among: $(ls "$work")" >&2
  exit 1
fi

files=$(dpkg-deb -c "$package" | awk '{ print $6 }')
for file in ./usr/bin/appgen ./usr/share/man/man1/appgen.1.gz; do
  grep -qx "$file" <<<"$files" || fail "the package holds no $file"
done
gzip -t <(dpkg-deb --fsys-tarfile "$package" | tar -xOf - ./usr/share/man/man1/appgen.1.gz) ||
  fail "the manual page in the package is not gzip"

field() { dpkg-deb -f "$package" "$1"; }
[ "$(field Package)" = appgen ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# The shared libraries the program links, as dpkg-shlibdeps names them.
for library in libc6 libtinfo6; do
  grep -q "$library" <<<"$(field Depends)" || fail "Depends: $(field Depends) lacks $library"
done

[ "$failures" -eq 0 ]
