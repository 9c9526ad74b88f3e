#!/usr/bin/env bash
# Draws the README's pictures of the form's screens into docs/screens/ from the virtual console:
# builds screen_pictures (tools/screen_pictures.cpp) in the build tree given, build/test unless
# one is, and runs it. Run it after a change to what a screen shows: the test
# screen_pictures_current fails until the pictures are drawn again.
#   tools/screen_pictures.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/test}
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" --target screen_pictures -j "$(nproc)"
mkdir -p "$root/docs/screens"
"$build/tools/screen_pictures" write "$root/docs/screens"
echo "Drew $(ls "$root/docs/screens" | tr '\n' ' ')in docs/screens/"
