#!/usr/bin/env bash
# Installs what is missing, builds, and then runs the form or the tests.
#   tools/setup.sh run    release build with the C++ runtime linked in (build/run), then appgen
#                         in the current directory
#   tools/setup.sh test   sanitizer build with warnings as errors, then every test; a build
#                         without sanitizers and its tests from a copy of the tree in a 0700
#                         directory, and (as root) from a copy as a throwaway ordinary user;
#                         each fuzz target for 60 s (all at once), and what the windows step does
#   tools/setup.sh linux  the same build and CTest suite alone: no fuzzing, no Windows step
#   tools/setup.sh fuzz [SECONDS]   each fuzz target for SECONDS (600 unless given)
#   tools/setup.sh windows  cross-build for Windows (appgen.exe, kitdrive.exe, the suites), then
#                           the suites and appgen.exe in a pseudo-terminal under wine
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
what=${1:-}

run_packages=(g++ cmake make pkg-config libncurses-dev)
# clang and its runtime libraries (libFuzzer, the sanitizers) build the fuzz targets.
fuzz_packages=("${run_packages[@]}" clang libclang-rt-14-dev)
# groff-base renders the manual pages in the install test, and mandoc makes the kit's pages' HTML
# (docs/kit/) for its test; dpkg-dev's dpkg-shlibdeps fills in the Debian packages' dependencies,
# and the package test runs lintian on them; locales' sources make the ISO 8859-1 locale of a
# test; ncurses-term's terminfo entries are each drawn with by a test; abigail-tools' abidiff
# compares the shared libraries with their ABI baseline; inetutils-telnet is the real telnet
# client a door test runs in tmux.
linux_packages=("${run_packages[@]}" libgtest-dev libvterm-dev tmux groff-base mandoc dpkg-dev
  lintian locales ncurses-term abigail-tools inetutils-telnet)
test_packages=("${linux_packages[@]}" clang libclang-rt-14-dev)
windows_packages=("${test_packages[@]}" g++-mingw-w64-x86-64-posix wine64)

# Roughly what the largest packages take on disk with what they bring along (Debian 12), in MB.
declare -A package_megabytes=([clang]=750 [g++-mingw-w64-x86-64-posix]=400 [wine64]=650)

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

# Says what apt-get is about to install, and roughly how much the largest of it takes.
announce_packages() {
  local p megabytes=0 largest=""
  for p in $1; do
    [ -z "${package_megabytes[$p]:-}" ] && continue
    megabytes=$((megabytes + package_megabytes[$p]))
    largest+=" $p (about ${package_megabytes[$p]} MB)"
  done
  echo "Installing the missing Debian packages: $1" >&2
  [ -z "$largest" ] || echo "Of these, the largest:$largest; $megabytes MB together." >&2
}

# sudo asks for a password on the terminal; with none to type it on, only one that needs no
# password can do it.
can_sudo() {
  command -v sudo >/dev/null 2>&1 && { [ -t 0 ] || sudo -n true 2>/dev/null; }
}

install_packages() {
  local missing
  missing=$(missing_packages "$@" | tr '\n' ' ')
  [ -z "${missing// /}" ] && return 0
  local line="apt-get install -y $missing"
  if [ "$(id -u)" -eq 0 ]; then
    announce_packages "$missing"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive $line
  elif can_sudo; then
    announce_packages "$missing"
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

# The sanitizer build with warnings as errors, and its CTest suite.
linux_build_and_test() {
  build "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DAPPGEN_SANITIZE=ON -DAPPGEN_WERROR=ON
  ctest --test-dir "$root/build/test" --output-on-failure -j "$(nproc)"
}

# The files of the tree (not its builds nor its .git) copied into the directory given.
copy_tree() {
  tar -C "$root" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$1" -xf -
}

# Runs a command with its output in a log, shown only when it fails.
quietly() {
  local log status=0
  log=$(mktemp)
  "$@" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || cat "$log" >&2
  rm -f "$log"
  return "$status"
}

# A build without sanitizers, warnings as errors, and its CTest suite, in the copy of the tree
# at the directory given: the tests that the sanitizers make skip run here (the memory limits).
# Only the summary is shown unless a test fails.
plain_build_and_test_in() {
  local dir=$1/build/plain log
  quietly cmake -S "$1" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DAPPGEN_WERROR=ON
  quietly cmake --build "$dir" -j "$(nproc)"
  log=$(mktemp)
  if ! ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" >"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    return 1
  fi
  sed -n '/tests passed/,$p' "$log"
  rm -f "$log"
}

# The suite passes wherever the tree lies and whoever runs it: from a copy in a fresh 0700
# directory (as root, one that no other user can reach), and, as root, from a copy in the 0700
# home of an ordinary user made for the run and removed after it.
elsewhere_build_and_test() {
  local started=$SECONDS copy
  copy=$(mktemp -d)
  trap "rm -rf '$copy'" EXIT
  copy_tree "$copy"
  echo "The build without sanitizers and its tests, from a copy of the tree in $copy (mode 0700):"
  plain_build_and_test_in "$copy"
  rm -rf "$copy"
  trap - EXIT
  if [ "$(id -u)" -eq 0 ]; then
    as_throwaway_user
  else
    echo "Not root: no ordinary user is made to run the tests as."
  fi
  echo "the builds without sanitizers and their tests took $((SECONDS - started)) s"
}

# The plain build and its suite as an ordinary user made for the run, from a copy in its home
# (0700, as adduser makes homes), in the environment of the user's login.
as_throwaway_user() {
  local user=appgen-test-$$ home
  useradd --create-home --user-group --shell /bin/bash "$user"
  trap "remove_user '$user'" EXIT
  home=$(getent passwd "$user" | cut -d: -f6)
  chmod 0700 "$home"
  mkdir "$home/appgen"
  copy_tree "$home/appgen"
  chown -R "$user:" "$home/appgen"
  echo "The same as $user, an ordinary user made for the run, from a copy in its home:"
  runuser -l "$user" -c "set -euo pipefail; $(declare -f quietly plain_build_and_test_in)
    plain_build_and_test_in ~/appgen"
  remove_user "$user"
  trap - EXIT
}

# Removes the user with its home.
remove_user() {
  userdel --remove "$1" 2>/dev/null || echo "cannot remove the user $1 (userdel: $?)" >&2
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
  # wine64 alone puts no wineserver on PATH; its own is beside the loader.
  trap '/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  ctest --test-dir "$root/build/windows" --output-on-failure -j "$(nproc)"
  ctest --test-dir "$root/build/wine" -R '^Wine' --output-on-failure -j "$(nproc)"
}

case "$what" in
  run)
    install_packages "${run_packages[@]}"
    # A tree of its own: the README's Install section builds build/release, the shared runtime.
    echo "Building appgen in build/run (the first build takes a while)." >&2
    quietly build "$root/build/run" -DCMAKE_BUILD_TYPE=Release -DAPPGEN_TESTS=OFF \
      -DAPPGEN_STATIC_RUNTIME=ON
    exec "$root/build/run/app/appgen"
    ;;
  test)
    if [ -n "$(missing_packages clang g++-mingw-w64-x86-64-posix wine64)" ]; then
      echo "The fuzz targets need clang, the Windows step mingw-w64 and wine64; the Linux build" \
        "and its tests alone need none of them: tools/setup.sh linux" >&2
    fi
    install_packages "${windows_packages[@]}"
    linux_build_and_test
    elsewhere_build_and_test
    fuzz 60
    windows_build_and_test
    ;;
  linux)
    install_packages "${linux_packages[@]}"
    linux_build_and_test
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
    echo "usage: tools/setup.sh run|test|linux|fuzz [SECONDS]|windows" >&2
    exit 2
    ;;
esac
