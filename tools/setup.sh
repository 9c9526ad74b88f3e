#!/usr/bin/env bash
# Installs what is missing, builds, and then runs the form or the tests.
#   tools/setup.sh run    release build, then appgen in the current directory
#   tools/setup.sh test   sanitizer build with warnings as errors, then every test, each fuzz
#                         target for 60 s (all at once), and what the windows step does
#   tools/setup.sh fuzz [SECONDS]   each fuzz target for SECONDS (600 unless given)
#   tools/setup.sh windows  cross-build for Windows (appgen.exe, kitdrive.exe, the suites), then
#                           the suites and appgen.exe in a pseudo-terminal under wine
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
what=${1:-}

run_packages=(g++ cmake make pkg-config libncurses-dev)
# clang and its runtime libraries (libFuzzer, the sanitizers) build the fuzz targets.
fuzz_packages=("${run_packages[@]}" clang libclang-rt-14-dev)
# groff-base renders the manual page in the install test; dpkg-dev's dpkg-shlibdeps fills in the
# Debian package's dependencies.
test_packages=("${fuzz_packages[@]}" libgtest-dev libvterm-dev tmux groff-base dpkg-dev)
windows_packages=("${test_packages[@]}" g++-mingw-w64-x86-64-posix wine64)

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

install_packages() {
  local missing
  missing=$(missing_packages "$@" | tr '\n' ' ')
  [ -z "${missing// /}" ] && return 0
  local line="apt-get install -y $missing"
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive $line
  # sudo asks for a password on the terminal; with none to type it on, only one that needs no
  # password can do it.
  elif command -v sudo >/dev/null 2>&1 && { [ -t 0 ] || sudo -n true 2>/dev/null; }; then
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive $line
  else
    echo "These packages are missing. Install them as root with:" >&2
    echo "  $line" >&2
    exit 1
  fi
}

build() {
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" "$@"
  cmake --build "$dir" -j "$(nproc)"
}

# Builds the fuzz targets with clang in a configuration of their own (only the libraries they
# need), then runs them all at once, each for the given seconds. Any finding fails.
fuzz() {
  local seconds=$1 dir="$root/build/fuzz" started=$SECONDS log jobs targets
  jobs=$(nproc)
  [ "$jobs" -gt 8 ] && jobs=8
  log=$(mktemp)
  if ! { CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DAPPGEN_TESTS=OFF -DAPPGEN_FUZZ=ON -DAPPGEN_WERROR=ON &&
    cmake --build "$dir" -j "$jobs" --target fuzz_targets; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
  targets=$(find "$dir/tests/fuzz" -maxdepth 1 -name '*_fuzz' -type f -printf '%f\n' | sed 's/_fuzz$//')
  echo "fuzz targets built in $((SECONDS - started)) s; each runs for $seconds s"
  if ! xargs -P "$(wc -w <<<"$targets")" -I{} "$root/tests/fuzz/run_target.sh" "$dir" {} \
    "$seconds" <<<"$targets"; then
    echo "fuzzing found a fault" >&2
    exit 1
  fi
  echo "fuzzing took $((SECONDS - started)) s"
}

# The Windows cross-build, its suites under wine, and appgen.exe under wine in a pseudo-terminal
# (a Linux program, built in a tree of its own).
windows_build_and_test() {
  build "$root/build/windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DAPPGEN_WERROR=ON
  cmake -S "$root" -B "$root/build/wine" -DCMAKE_BUILD_TYPE=Debug -DAPPGEN_WERROR=ON \
    -DAPPGEN_WINDOWS_BUILD="$root/build/windows"
  cmake --build "$root/build/wine" -j "$(nproc)" --target wine_pty_tests
  # wine in a prefix of its own, made now and removed with its server at the end.
  WINEPREFIX=$(mktemp -d)
  export WINEPREFIX WINEDEBUG=-all
  trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  ctest --test-dir "$root/build/windows" --output-on-failure -j "$(nproc)"
  ctest --test-dir "$root/build/wine" -R '^Wine' --output-on-failure -j "$(nproc)"
}

case "$what" in
  run)
    install_packages "${run_packages[@]}"
    echo "Building appgen in build/release (the first build takes a while)." >&2
    log=$(mktemp)
    if ! build "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DAPPGEN_TESTS=OFF >"$log" 2>&1; then
      cat "$log" >&2
      rm -f "$log"
      exit 1
    fi
    rm -f "$log"
    exec "$root/build/release/app/appgen"
    ;;
  test)
    install_packages "${windows_packages[@]}"
    build "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DAPPGEN_SANITIZE=ON -DAPPGEN_WERROR=ON
    ctest --test-dir "$root/build/test" --output-on-failure -j "$(nproc)"
    fuzz 60
    windows_build_and_test
    ;;
  fuzz)
    install_packages "${fuzz_packages[@]}"
    fuzz "${2:-600}"
    ;;
  windows)
    install_packages "${windows_packages[@]}"
    windows_build_and_test
    ;;
  *)
    echo "usage: tools/setup.sh run|test|fuzz [SECONDS]|windows" >&2
    exit 2
    ;;
esac
