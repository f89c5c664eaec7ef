#!/usr/bin/env bash
# The call-detail window on "TOTAL" over 1,000,000 calls of 1,000 phones (the detail of
# bench/summary.sh) against the summary build of the same detail, in the same run, median of
# three: by the wall clock (call_detail_total_ratio) and by CPU time
# (call_detail_total_cpu_ratio), with the process's peak memory (call_detail_total_peak_mb).
# $1: the benchmark build folder.
set -euo pipefail
if [ $# -ne 1 ] || [ ! -d "$1/bench" ]; then
  echo "usage: phonedetail.sh <bench build folder>   (the folder bench/run builds, holding bench/)" >&2
  exit 2
fi
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_summary_build" generate "$work"
median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
names=(call_detail_summary_s call_detail_total_s call_detail_total_ratio call_detail_total_cpu_ratio
       call_detail_total_peak_mb)
declare -A runs
for round in 1 2 3; do
  out=$("$build/bench/bench_phonedetail_total" "$work" 2>/dev/null)
  for n in "${names[@]}"; do
    runs[$n]+="$(echo "$out" | awk -v n="$n:" '$1 == n { print $2 }') "
  done
done
for n in "${names[@]}"; do
  unit=$(case $n in *_s) echo s ;; *_mb) echo MB ;; *) echo x ;; esac)
  # shellcheck disable=SC2086
  echo "$n: $(median ${runs[$n]}) $unit"
done
