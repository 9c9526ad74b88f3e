#!/usr/bin/env bash
# Runs one fuzz target for a bounded time, from its seed corpus with its dictionary, and prints
# one line of figures; on a finding prints the end of the fuzzer's log, keeps the input that
# broke it and fails.
#   tests/fuzz/run_target.sh BUILD_DIR NAME SECONDS
set -euo pipefail

build=$1
name=$2
seconds=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# New inputs go to the first corpus directory, which stays in the build and grows from run to
# run; the seeds in the repository are only read.
corpus="$build/fuzz-corpus/$name"
findings="$build/fuzz-findings/$name"
log="$build/fuzz-logs/$name.log"
mkdir -p "$corpus" "$findings" "$(dirname "$log")"

case "$name" in
  key_decoder) max_len=4096 ;;  # room for sequences far longer than any the decoder may hold
  strcvt) max_len=512 ;;        # each input runs 256 times
  *) max_len=2048 ;;
esac
options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048
  -print_final_stats=1 -artifact_prefix="$findings/")
[ -f "$here/$name.dict" ] && options+=(-dict="$here/$name.dict")

if ! "$build/tests/fuzz/${name}_fuzz" "${options[@]}" "$corpus" "$here/corpus/$name" \
  >"$log" 2>&1; then
  grep -v '^    #' "$log" | tail -40 >&2
  echo "fuzz target $name found a fault; the input is in $findings (log: $log)" >&2
  exit 1
fi

stat() { sed -n "s/^stat::$1: *//p" "$log"; }
coverage=$(grep -o 'DONE *cov: [0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
printf '%-12s %4s s %10s runs %8s runs/s  coverage %s\n' "$name" "$seconds" \
  "$(stat number_of_executed_units)" "$(stat average_exec_per_sec)" "$coverage"
