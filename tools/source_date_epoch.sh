#!/bin/sh
# Prints the time that the files in the Debian packages carry (SOURCE_DATE_EPOCH), so that two
# builds of one source give the same bytes: the last commit's, or, in a tree without its history
# (a release's tarball), that of the changelog's latest entry.
#   tools/source_date_epoch.sh [SOURCE_DIR]
set -eu

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
if [ -e "$root/.git" ] && git -C "$root" log -1 --format=%ct 2>/dev/null; then
  exit 0
fi
changed=$(sed -n 's/^ -- .*  //p' "$root/packaging/debian/changelog.in" | head -n 1)
date -d "$changed" +%s
