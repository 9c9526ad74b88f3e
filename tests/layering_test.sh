#!/usr/bin/env bash
# The dependencies point one way, as the quoted includes show: app -> kit -> platform; the
# platform's shared files (in platform/ and its folders charset, console, door, file, keys and
# run) include no backend, and the backends (terminal, virtual, windows) none of one another; the
# benchmarks include no test headers. Each include against that is printed.
#   layering_test.sh SOURCE_DIR     checks the tree
#   layering_test.sh --self-check   checks that a tree breaking each rule is caught
set -euo pipefail

# Rules: the files (a folder, or files directly in it when it ends in /*) and the includes they
# may not have (an extended regular expression for the quoted path).
rules=(
  "kit|app/"
  "platform|(app|kit)/"
  "platform/*|platform/(terminal|virtual|windows)/"
  "platform/charset|platform/(terminal|virtual|windows)/"
  "platform/console|platform/(terminal|virtual|windows)/"
  "platform/door|platform/(terminal|virtual|windows)/"
  "platform/file|platform/(terminal|virtual|windows)/"
  "platform/keys|platform/(terminal|virtual|windows)/"
  "platform/run|platform/(terminal|virtual|windows)/"
  "platform/terminal|platform/(virtual|windows)/"
  "platform/virtual|platform/(terminal|windows)/"
  "platform/windows|platform/(terminal|virtual)/"
  "bench|tests/"
)

# The files of a rule's part of the tree below root.
files_of() {
  local root=$1 part=$2
  if [[ $part == */\* ]]; then
    find "$root/${part%/\*}" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \)
  elif [[ -d $root/$part ]]; then
    find "$root/$part" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \)
  fi
}

# Prints every include against the rules below root; fails when there is one.
check_tree() {
  local root=$1 broken=0 rule part forbidden file
  for rule in "${rules[@]}"; do
    part=${rule%%|*}
    forbidden=${rule#*|}
    while IFS= read -r file; do
      if grep -HnE "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"($forbidden)" "$file"; then
        broken=1
      fi
    done < <(files_of "$root" "$part")
  done
  return "$broken"
}

# A tree that keeps the rules, then one bad include a rule: each must be caught.
self_check() {
  local work failures=0 rule part forbidden target
  work=$(mktemp -d)
  trap "rm -rf '$work'" EXIT
  mkdir -p "$work/tree"/{app,kit,bench} \
    "$work/tree"/platform/{charset,console,door,file,keys,run,terminal,virtual,windows}
  echo '#include "platform/console/console.h"' >"$work/tree/kit/keys.cpp"
  echo '#include "platform/terminal/terminal.h"' >"$work/tree/app/main.cpp"
  echo '#include "platform/console/screen.h"' >"$work/tree/platform/terminal/terminal.cpp"
  if ! check_tree "$work/tree" >/dev/null; then
    echo "a tree that keeps the rules was refused" >&2
    failures=1
  fi
  for rule in "${rules[@]}"; do
    part=${rule%%|*}
    forbidden=${rule#*|}
    rm -rf "$work/bad"
    cp -r "$work/tree" "$work/bad"
    target=$work/bad/${part%/\*}/planted.h
    # The first path the rule forbids, made concrete.
    forbidden=${forbidden//\(/}
    forbidden=${forbidden%%|*}
    forbidden=${forbidden%%)*}
    [[ $forbidden == */ ]] || forbidden+=/
    echo "#include \"${forbidden}x.h\"" >"$target"
    if check_tree "$work/bad" >/dev/null; then
      echo "not caught: ${forbidden}x.h included in $part" >&2
      failures=1
    fi
  done
  return "$failures"
}

if [[ ${1:-} == --self-check ]]; then
  self_check
else
  check_tree "${1:?usage: layering_test.sh SOURCE_DIR | --self-check}"
fi
