#!/usr/bin/env bash
# The kit's manual pages as HTML in docs/kit/, a file a page, made by mandoc from the pages a
# configured build holds (build/man/, the version filled in), each mention of another of the
# pages a link to it.
#   tools/manual_html.sh BUILD_DIR           writes docs/kit/ anew
#   tools/manual_html.sh --check BUILD_DIR   fails when docs/kit/ is not what the pages give
# The check (CTest's kit_manual_html_current) is skipped, status 77, where mandoc is missing.
set -euo pipefail

check=false
if [ "${1:-}" = --check ]; then
  check=true
  shift
fi
build=$(cd "$1" && pwd)
docs=$(cd "$(dirname "$0")/.." && pwd)/docs/kit

if ! command -v mandoc >/dev/null; then
  echo "mandoc is not installed (Debian package mandoc): the HTML pages cannot be made" >&2
  exit 77
fi

# Writes every page of the build as HTML into the directory given.
write_pages() {
  local out=$1 page name names=() links=()
  for page in "$build"/man/*.3*; do names+=("$(basename "$page")"); done
  for name in "${names[@]}"; do
    # <b>getline</b>(3appgen) as mandoc writes a reference, made a link to that page's file.
    links+=(-e "s|<b>${name%.*}</b>(${name##*.})|<a href=\"$name.html\"><b>${name%.*}</b>(${name##*.})</a>|g")
  done
  for name in "${names[@]}"; do
    mandoc -Thtml "$build/man/$name" | sed "${links[@]}" >"$out/$name.html"
  done
}

if ! $check; then
  rm -rf "$docs"
  mkdir -p "$docs"
  write_pages "$docs"
  exit 0
fi

fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
write_pages "$fresh"
if ! differences=$(diff -r "$fresh" "$docs" 2>&1); then
  head -n 40 <<<"$differences" >&2
  echo "docs/kit/ is not what the manual pages give: run tools/manual_html.sh $1" >&2
  exit 1
fi
