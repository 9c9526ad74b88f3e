#!/usr/bin/env bash
# tools/setup.sh as an ordinary user whose sudo needs a password, with no terminal to type it on:
# it cannot install, so it prints the apt-get line to run as root and ends with 1.
#   setup_packages_test.sh SOURCE_DIR
set -euo pipefail

source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every package missing, an ordinary user, and a sudo that asks for a password as sudo does.
cat >"$work/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/id" <<'STUB'
#!/bin/sh
echo 1000
STUB
cat >"$work/sudo" <<'STUB'
#!/bin/sh
[ "$1" = -n ] && { echo "sudo: a password is required" >&2; exit 1; }
[ -t 0 ] || { echo "sudo: a terminal is required to read the password" >&2; exit 1; }
exit 1
STUB
chmod +x "$work/dpkg-query" "$work/id" "$work/sudo"

status=0
PATH=$work:$PATH "$source/tools/setup.sh" run </dev/null >"$work/out" 2>"$work/err" || status=$?
failures=0
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status" >&2; failures=1; }
grep -q "apt-get install -y g++ cmake make pkg-config libncurses-dev" "$work/err" || {
  echo "FAIL: no apt-get line; standard error was:" >&2
  cat "$work/err" >&2
  failures=1
}
# As root, with every package missing: before apt-get runs, tools/setup.sh test says what it
# installs, how much the largest take, and how to run the Linux tests without them.
cat >"$work/id" <<'STUB'
#!/bin/sh
echo 0
STUB
cat >"$work/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get ran: $*" >&2
exit 1
STUB
chmod +x "$work/apt-get"
status=0
PATH=$work:$PATH "$source/tools/setup.sh" test </dev/null >"$work/out" 2>"$work/err" || status=$?
[ "$status" -ne 0 ] || { echo "FAIL: tools/setup.sh test went on when apt-get failed" >&2; failures=1; }
said_before_apt_get() {
  sed '/^apt-get ran:/q' "$work/err" | grep -q -- "$1" || {
    echo "FAIL: \"$1\" was not said before apt-get ran; standard error was:" >&2
    cat "$work/err" >&2
    failures=1
  }
}
said_before_apt_get "tools/setup.sh linux"
said_before_apt_get "Installing the missing Debian packages: .*lintian.*wine64"
said_before_apt_get "wine64 (about [0-9]* MB)"
said_before_apt_get "MB together"
[ "$failures" -eq 0 ]
